#include "core/sidecar/new_sidecar_document.h"

#include <string_view>

namespace quillmere {

namespace {

// The packet id is the one the XMP standard gives every packet; the empty
// begin attribute (no byte-order mark) marks the packet as UTF-8.
constexpr std::string_view kBeforeRating =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    "  <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "    <rdf:Description\n"
    "      rdf:about=\"\"\n"
    "      xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
    "      xmp:Rating=\"";

constexpr std::string_view kAfterRating = "\">\n"
                                          "    </rdf:Description>\n"
                                          "  </rdf:RDF>\n"
                                          "</x:xmpmeta>\n"
                                          "<?xpacket end=\"w\"?>";

static_assert(kBeforeRating.size() == 261);
static_assert(kAfterRating.size() == 71);

} // namespace

std::string newSidecarDocument(std::int64_t rating) {
  std::string document;
  document.reserve(kBeforeRating.size() + 1 + kAfterRating.size());
  document += kBeforeRating;
  document += std::to_string(rating);
  document += kAfterRating;
  return document;
}

} // namespace quillmere
