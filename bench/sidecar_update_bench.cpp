// Cost of one sidecar update against its peer, a bare namespace-aware expat
// parse of the same bytes: the update parses twice (the sidecar, then the
// result) and edits in between, so about two peers is its floor.
#include "core/sidecar/sidecar_update.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <string>

namespace {

// A sidecar shaped like a RAW processor's: one description with many develop
// settings as attributes, a keyword bag and the usual 2 KB of padding.
std::string rawProcessorSidecar(const std::string& rating) {
  std::string doc = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0\">\n"
                    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                    "  <rdf:Description rdf:about=\"\"\n"
                    "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                    "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n"
                    "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                    "    xmp:CreatorTool=\"Adobe Photoshop Lightroom Classic 13.2 (Windows)\"\n";
  for (int i = 0; i < 40; ++i) {
    doc += "    crs:Setting" + std::to_string(i) + "=\"+" + std::to_string(i * 7 % 100) + "\"\n";
  }
  doc += rating + "   <dc:subject>\n    <rdf:Bag>\n";
  for (int i = 0; i < 8; ++i) {
    doc += "     <rdf:li>keyword " + std::to_string(i) + "</rdf:li>\n";
  }
  doc += "    </rdf:Bag>\n   </dc:subject>\n  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
  for (int i = 0; i < 20; ++i) {
    doc += std::string(100, ' ') + "\n";
  }
  return doc + "<?xpacket end=\"w\"?>";
}

void update(benchmark::State& state, const std::string& document, std::int64_t rating) {
  for (auto _ : state) {
    auto result = quillmere::updateSidecarDocument(document, rating);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.size()));
}

void BM_RaiseAttributeRating(benchmark::State& state) {
  static const std::string doc = rawProcessorSidecar("    xmp:Rating=\"2\">\n");
  update(state, doc, 4);
}

void BM_KeepHigherRating(benchmark::State& state) {
  static const std::string doc = rawProcessorSidecar("    xmp:Rating=\"5\">\n");
  update(state, doc, 4);
}

void BM_AddRating(benchmark::State& state) {
  static const std::string doc = rawProcessorSidecar("    >\n");
  update(state, doc, 4);
}

void BM_PeerExpatParse(benchmark::State& state) {
  static const std::string doc = rawProcessorSidecar("    xmp:Rating=\"2\">\n");
  for (auto _ : state) {
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\xFF');
    benchmark::DoNotOptimize(XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), 1));
    XML_ParserFree(parser);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(doc.size()));
}

BENCHMARK(BM_PeerExpatParse)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RaiseAttributeRating)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_KeepHigherRating)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_AddRating)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
