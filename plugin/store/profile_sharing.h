// Several programs may count into one profile at once (two messengers, the front door importing).
// Each keeps what it counted or edited since its last save; a save holds the profile's lock,
// reads again each file that another program wrote since this one read or wrote it, does its own
// changes again on what it read, and writes. A program alone never finds such a file, so it
// writes exactly what it would write without the others.
#pragma once

#include <string>
#include <string_view>

#include "plugin/store/word_store.h"

namespace lexovar {

// Notes the file as this program has it now (read or just written); a file that does not exist
// is noted as absent.
void NoteFileAsOurs(const std::string& path);
// True when the file is not as this program noted it: another program wrote (or first created)
// it. Always false for stores that were not loaded from the folder: they replace what is there.
bool WrittenByOthers(const std::string& path);
// A load begins: the files it reads are noted from now on.
void StartFileNotes();
// Forgets every note (the stores are released).
void ForgetFileNotes();

// Reads the store file (an absent one is empty) and makes it the table, with the table's changes
// since its last save done again on it; the table stays changed when it had changes. Throws when
// the file cannot be read.
void RebaseOnStoreFile(WordTable& words, const std::string& path);
// The same for the import ledger.
void RebaseLedgerOnFile(const std::string& path);

}  // namespace lexovar
