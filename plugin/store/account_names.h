// Accounts named on a command line as the store names them: "PROTOCOL/KEY" ("ICQ/12345 - Nick",
// "Conference/Book club"), or "_total" for the words of all accounts.
#pragma once

#include <string_view>

namespace lexovar {

class WordTable;

// The named account's word table, or null when the store has no such account.
const WordTable* FindNamedAccount(std::u16string_view name);

}  // namespace lexovar
