#pragma once
namespace tirabel::app {
// Registers the built-in pictures and sounds (they live in a static library, so the linker
// would otherwise drop them). Safe to call more than once.
void init_resources();
}  // namespace tirabel::app
