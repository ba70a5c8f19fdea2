// A parsed HTML document for tests: libxml2's HTML reader with XPath queries on the result.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace lexovar::test {

class HtmlDocument {
 public:
  // Parses the bytes as UTF-8 HTML; the parser's complaints are collected, not printed.
  explicit HtmlDocument(const std::string& bytes);
  ~HtmlDocument();
  HtmlDocument(const HtmlDocument&) = delete;
  HtmlDocument& operator=(const HtmlDocument&) = delete;

  bool Parsed() const { return FDocument != nullptr; }
  const std::vector<std::string>& Errors() const { return FErrors; }
  // The text content (UTF-8) of every node the XPath expression selects, in document order.
  std::vector<std::string> Texts(const std::string& xpath) const;
  size_t Count(const std::string& xpath) const { return Texts(xpath).size(); }

 private:
  struct DocumentDeleter {
    void operator()(void* document) const;
  };
  std::unique_ptr<void, DocumentDeleter> FDocument;
  std::vector<std::string> FErrors;
};

}  // namespace lexovar::test
