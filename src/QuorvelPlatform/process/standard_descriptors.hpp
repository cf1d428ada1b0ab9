#pragma once

// A program started with its standard input, output or error closed hands that number to the
// next file it opens, and whatever it then writes there (a log line on standard error) lands in
// that file: a state file, a lock file. A launcher that closed them is no reason to lose a file.
namespace quorvel {

// Puts the null device on each of descriptors 0, 1 and 2 that is not open. Call it first thing,
// before anything opens a file. Where the null device cannot be opened nothing can be done, and
// there is nowhere to say so.
void openClosedStandardDescriptors() noexcept;

}  // namespace quorvel
