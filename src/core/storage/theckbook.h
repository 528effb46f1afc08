#pragma once

class TCKBook;

// The signed-in user's check book, shared by all tasks. Created and loaded on first use with
// TCKBook::TryLoadFormDB(true) from the user of the storage context. When loading fails the
// half-built book is discarded and EZebError("Error:TheCKBook") is raised; the next call
// tries again. The reference stays valid until ResetTheCKBook().
TCKBook& TheCKBook();

// Discards the shared book, so that the next TheCKBook() loads it again (a new sign-in).
void ResetTheCKBook();
