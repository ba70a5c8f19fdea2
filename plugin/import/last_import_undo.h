// Taking back the last import: what it added to the counts and the ledger, kept by the run and
// saved with the stores (see TLastImport), so that it can be taken back also after a quit.
#pragma once

#include <string>
#include <vector>

#include "plugin/import/import_run.h"

namespace lexovar {

// Takes back what the last import added: its words from each account (a word left without a
// count is removed) and the ledger's values it changed. Afterwards there is nothing to take back
// until the next import. The lines say what was taken back; the caller saves the stores, and the
// dated counts the import added leave the timeline in that save. Throws
// std::runtime_error (with a translated reason), changing nothing, when there is nothing to take
// back, an account holds fewer of a word than the import added (it was edited since), or another
// program imports into the profile of `pluginFolder`.
std::vector<std::u16string> TakeBackLastImport(const std::string& pluginFolder, const TTranslate& translate);

}  // namespace lexovar
