/*
 * Compares two XML documents byte by byte and names the first difference that is not a permitted
 * rating edit. Expat supplies the tags of each document with their byte ranges, and disallowedEdit
 * walks both lists in step, comparing the text between tags as well as the tags. Start tags that
 * differ are split into attributes and compared piece by piece, while the content of a Rating
 * element is judged as a whole. Expat must accept a document before its tags are split, because
 * the splitting does little checking of its own.
 */
#include "sidecar_edit_oracle.h"

#include <cstddef>
#include <expat.h>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::testing_support {

namespace {

constexpr std::string_view kXmpNamespace = "http://ns.adobe.com/xap/1.0/";

struct Tag {
  bool isStart = false;
  std::string name;
  std::size_t offset = 0;
  std::size_t length = 0; // 0 for the end of an empty-element tag
};

// Handlers receive only the user data pointer, so the parser travels with the list to let them ask
// for the current byte position.
struct TagCollector {
  XML_Parser parser;
  std::vector<Tag> tags;
};

void onStart(void* data, const XML_Char* name, const XML_Char**) {
  auto* c = static_cast<TagCollector*>(data);
  c->tags.push_back({true, name, static_cast<std::size_t>(XML_GetCurrentByteIndex(c->parser)),
                     static_cast<std::size_t>(XML_GetCurrentByteCount(c->parser))});
}

void onEnd(void* data, const XML_Char* name) {
  auto* c = static_cast<TagCollector*>(data);
  c->tags.push_back({false, name, static_cast<std::size_t>(XML_GetCurrentByteIndex(c->parser)),
                     static_cast<std::size_t>(XML_GetCurrentByteCount(c->parser))});
}

std::optional<std::vector<Tag>> tagsOf(std::string_view document) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  TagCollector collector{parser, {}};
  XML_SetUserData(parser, &collector);
  XML_SetElementHandler(parser, onStart, onEnd);
  const bool ok =
      XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) == XML_STATUS_OK;
  // The parser can go before the tags are used, since each Tag owns a copy of its name and
  // otherwise holds plain numbers.
  XML_ParserFree(parser);
  if (!ok)
    return std::nullopt;
  // The end of an empty-element tag has no bytes of its own: place it just
  // after its start tag so that the text between tags stays contiguous.
  for (std::size_t k = 1; k < collector.tags.size(); ++k) {
    // For "<a/>" the start tag has offset 0 and length 4, so its end is placed at offset 4 with
    // length 0. Starting at index 1 is enough because the first tag of a parsed document is a
    // start tag.
    Tag& tag = collector.tags[k];
    const Tag& before = collector.tags[k - 1];
    if (!tag.isStart && tag.length == 0)
      tag.offset = before.offset + before.length;
  }
  return collector.tags;
}

std::string_view localName(std::string_view qualified) {
  const auto colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

struct Attribute {
  std::string_view before; // white space before the name
  std::string_view name;
  std::string_view equals; // "=" with any white space around it
  char quote = '"';
  std::string_view value;
};

// All pieces are views into the tag's text, so that text must outlive them. White space is kept in
// them because a change of spacing counts as an edit.
struct StartTag {
  std::string_view name;
  std::vector<Attribute> attributes;
  std::string_view close; // white space, then ">" or "/>"
};

// The tag was accepted by expat, so a plain scan is enough to split it.
StartTag splitStartTag(std::string_view tag) {
  StartTag result;
  std::size_t i = 1;
  while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '>' && tag[i] != '/')
    ++i;
  result.name = tag.substr(1, i - 1);
  for (;;) {
    // This white space belongs either to the next attribute or to the tag's close; the character
    // after it decides which.
    const std::size_t spaceStart = i;
    while (i < tag.size() && isSpace(tag[i]))
      ++i;
    if (i >= tag.size() || tag[i] == '>' || tag[i] == '/') {
      result.close = tag.substr(spaceStart);
      return result;
    }
    Attribute a;
    a.before = tag.substr(spaceStart, i - spaceStart);
    const std::size_t nameStart = i;
    // This scan and the two below have no bounds check: they rely on a well-formed tag having "="
    // and a quoted value after each attribute name.
    while (tag[i] != '=' && !isSpace(tag[i]))
      ++i;
    a.name = tag.substr(nameStart, i - nameStart);
    const std::size_t equalsStart = i;
    while (tag[i] != '"' && tag[i] != '\'')
      ++i;
    a.equals = tag.substr(equalsStart, i - equalsStart);
    a.quote = tag[i];
    const std::size_t valueStart = ++i;
    while (tag[i] != a.quote)
      ++i;
    a.value = tag.substr(valueStart, i - valueStart);
    ++i;
    result.attributes.push_back(a);
  }
}

bool sameExceptValue(const Attribute& a, const Attribute& b) {
  return a.before == b.before && a.name == b.name && a.equals == b.equals && a.quote == b.quote;
}

// A namespace declaration is judged by its URI and a rating by its digit. The rating needs a
// prefix, since an attribute without one is in no namespace.
bool isAddedRatingAttribute(const Attribute& a, std::string_view digit) {
  if (a.name.starts_with("xmlns:"))
    return a.value == kXmpNamespace;
  return localName(a.name) == "Rating" && a.name.find(':') != std::string_view::npos &&
         a.value == digit;
}

std::string compareStartTags(std::string_view oldTag, std::string_view newTag,
                             std::string_view digit, bool mayOpenUp) {
  const StartTag o = splitStartTag(oldTag);
  const StartTag n = splitStartTag(newTag);
  if (o.name != n.name)
    return "element renamed";
  const bool mayAdd = localName(o.name) == "Description";
  // Old attributes are matched in order, and new ones passed over on the way must be permitted
  // additions. Swapping two old attributes therefore fails, as the one moved forward looks added.
  std::size_t k = 0;
  for (const Attribute& a : o.attributes) {
    while (k < n.attributes.size() && !(n.attributes[k].name == a.name)) {
      if (!mayAdd || !isAddedRatingAttribute(n.attributes[k], digit))
        return "attribute " + std::string(n.attributes[k].name) + " added";
      ++k;
    }
    if (k == n.attributes.size())
      return "attribute " + std::string(a.name) + " removed";
    const Attribute& b = n.attributes[k++];
    if (!sameExceptValue(a, b))
      return "attribute " + std::string(a.name) + " rewritten around its value";
    // A changed value passes only on an attribute with the local name Rating, and only when it
    // became the digit.
    if (a.value != b.value && (localName(a.name) != "Rating" || b.value != digit))
      return "value of " + std::string(a.name) + " changed";
  }
  for (; k < n.attributes.size(); ++k)
    if (!mayAdd || !isAddedRatingAttribute(n.attributes[k], digit))
      return "attribute " + std::string(n.attributes[k].name) + " added";
  if (o.close == n.close)
    return {};
  // <x:Rating/> may become <x:Rating>digit</x:Rating>.
  if (mayOpenUp && o.close.ends_with("/>") &&
      n.close == std::string(o.close.substr(0, o.close.size() - 2)) + ">")
    return {};
  return "tag end rewritten";
}

} // namespace

std::string disallowedEdit(std::string_view original, std::string_view updated, char digitChar) {
  const std::string digit(1, digitChar);
  const auto oldTags = tagsOf(original);
  const auto newTags = tagsOf(updated);
  if (!oldTags)
    return "original does not parse";
  if (!newTags)
    return "updated does not parse";
  const auto& o = *oldTags;
  const auto& n = *newTags;
  if (o.empty() || n.empty())
    return "no elements";
  if (original.substr(0, o[0].offset) != updated.substr(0, n[0].offset))
    return "prologue changed";

  std::size_t i = 0;
  // Both positions start at the root tag, so the first comparison of text between tags sees two
  // empty ranges.
  std::size_t j = 0;
  // Offsets just past the last compared tag, in each document.
  std::size_t oldAfter = o[0].offset;
  std::size_t newAfter = n[0].offset;
  while (i < o.size() && j < n.size()) {
    const Tag& a = o[i];
    const Tag& b = n[j];
    if (a.isStart != b.isStart || a.name != b.name)
      return "element structure changed at " + a.name;
    if (original.substr(oldAfter, a.offset - oldAfter) !=
        updated.substr(newAfter, b.offset - newAfter))
      return "text changed before <" + a.name + ">";
    const bool isRatingElement = a.isStart && localName(a.name) == "Rating";
    const std::string_view oldTag = original.substr(a.offset, a.length);
    const std::string_view newTag = updated.substr(b.offset, b.length);
    // End tags must match byte for byte, except that the end of an empty-element tag may become a
    // written one. For elements other than Rating, the opened start tag has already been refused
    // by then.
    if (a.isStart) {
      if (oldTag != newTag) {
        if (auto why = compareStartTags(oldTag, newTag, digit, isRatingElement); !why.empty())
          return why + " in <" + a.name + ">";
      }
    } else if (oldTag != newTag && !(a.length == 0 && newTag == "</" + a.name + ">")) {
      return "end tag of " + a.name + " rewritten";
    }
    oldAfter = a.offset + a.length;
    newAfter = b.offset + b.length;
    ++i;
    ++j;
    if (!isRatingElement)
      continue;
    // Skip the old content (children included) up to the matching end tag.
    int depth = 1;
    // Depth starts at 1 for the Rating tag just passed. With one child element it goes to 2, back
    // to 1, then to 0 at the matching end tag.
    std::size_t oi = i;
    for (; oi < o.size(); ++oi) {
      depth += o[oi].isStart ? 1 : -1;
      if (depth == 0)
        break;
    }
    if (oi == o.size() || j >= n.size() || n[j].isStart)
      return "rating element structure changed";
    const std::string_view oldContent = original.substr(oldAfter, o[oi].offset - oldAfter);
    const std::string_view newContent = updated.substr(newAfter, n[j].offset - newAfter);
    // The content must be unchanged or exactly the digit, so even a space beside the digit fails.
    if (oldContent != newContent && newContent != digit)
      return "rating element content is not the rating";
    // Both positions stop at the end tag, not after it, so the next round compares the end tags
    // with no text before them.
    i = oi;
    oldAfter = o[oi].offset;
    newAfter = n[j].offset;
  }
  if (i != o.size() || j != n.size())
    return "element count changed";
  if (original.substr(oldAfter) != updated.substr(newAfter))
    return "text after the root changed";
  return {};
}

} // namespace quillmere::testing_support
