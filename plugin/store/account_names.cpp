#include "plugin/store/account_names.h"

#include "plugin/common/texts.h"
#include "plugin/store/protocols.h"
#include "plugin/store/word_store.h"

namespace lexovar {

const WordTable* FindNamedAccount(std::u16string_view name) {
  if (name == TotalAccount) return FindAccount(0, TotalAccount);
  const size_t slash = name.find(u'/');
  if (slash == std::u16string_view::npos) return nullptr;
  // The names of the store's folders; the protocol table's other spellings are for the host.
  for (uint8_t protocol = 0; protocol < ProtocolCount; ++protocol) {
    if (ProtocolName(protocol) == name.substr(0, slash)) return FindAccount(protocol, name.substr(slash + 1));
  }
  return nullptr;
}

}  // namespace lexovar
