#pragma once

namespace vtl {

// Makes a write beyond the process's file size limit fail with EFBIG, which the writer
// reports, instead of the signal ending the program with all unsaved work. Called first
// thing by both programs.
void ignoreFileSizeSignal();

} // namespace vtl
