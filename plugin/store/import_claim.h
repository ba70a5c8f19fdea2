// One import at a time in a profile. A run claims the profile (an flock on base/.importing) and
// keeps the claim until the save that writes what it counted, so that the next program's import
// starts from a ledger that says so: two imports of one export at once would both count it.
// The kernel lets go of a killed program's claim.
#pragma once

#include <string>

namespace lexovar {

// Takes this program's claim, or keeps the one it holds, and reads again what another program
// saved since (its ledger above all). False when another program holds the claim. A claim that
// cannot be made for another reason is logged and the run goes on without it.
bool ClaimProfileForImport(const std::string& pluginFolder);
// The run ended: its claim goes with the next save.
void ImportRunEnded();
// A save has written everything: the claim goes when no run is counting.
void LetImportClaimGoAfterSave();
// The stores are released: the claim goes with them.
void LetImportClaimGo();

}  // namespace lexovar
