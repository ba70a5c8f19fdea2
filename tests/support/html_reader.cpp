// A parsed HTML document for tests: libxml2's HTML reader with XPath queries on the result.
#include "tests/support/html_reader.h"

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

namespace lexovar::test {

namespace {

// Called by libxml2 for each parse error while the constructor has it installed; `context` is the
// FErrors vector, and each error becomes "line: message", with "?" when the message is null.
void CollectError(void* context, const xmlError* error) {
  auto* errors = static_cast<std::vector<std::string>*>(context);
  errors->push_back(std::to_string(error->line) + ": " + (error->message != nullptr ? error->message : "?"));
}

}  // namespace

void HtmlDocument::DocumentDeleter::operator()(void* document) const {
  xmlFreeDoc(static_cast<xmlDocPtr>(document));
}

HtmlDocument::HtmlDocument(const std::string& bytes) {
  htmlParserCtxtPtr context = htmlNewParserCtxt();
  // The handler is global, so it is cleared again right after the parse; left in place, later
  // libxml2 calls would write into this object's vector after it is gone.
  xmlSetStructuredErrorFunc(&FErrors, reinterpret_cast<xmlStructuredErrorFunc>(CollectError));
  // A failed parse leaves FDocument null, which Parsed reports.
  FDocument.reset(htmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8",
                                     HTML_PARSE_NONET | HTML_PARSE_NOWARNING));
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  htmlFreeParserCtxt(context);
}

HtmlDocument::~HtmlDocument() = default;

std::vector<std::string> HtmlDocument::Texts(const std::string& xpath) const {
  std::vector<std::string> texts;
  auto* document = static_cast<xmlDocPtr>(FDocument.get());
  // An unparsed document gives no texts, so Count is 0.
  if (document == nullptr) return texts;
  xmlXPathContextPtr context = xmlXPathNewContext(document);
  xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), context);
  // An invalid expression gives a null result, and a non-node-set result such as a number has a
  // null nodesetval; both give no texts.
  if (result != nullptr && result->nodesetval != nullptr) {
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
      // The content is a freshly allocated copy, so it is copied into the string and freed; a null
      // content becomes "".
      xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
      texts.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
      xmlFree(text);
    }
  }
  xmlXPathFreeObject(result);
  xmlXPathFreeContext(context);
  return texts;
}

}  // namespace lexovar::test
