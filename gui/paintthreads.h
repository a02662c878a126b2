#pragma once

namespace vtl {

// Starts the threads over which Qt's raster engine spreads a large fill or image conversion
// (the global thread pool, held to a few) and keeps them for the life of the process.
// Qt starts such a thread when a paint asks for one and then waits for its share of the work:
// a thread that cannot start (no memory or address space left) never does it, and the window
// would hang in that paint for ever. Started here, while there is room, no paint waits on a
// thread that has to be made. Call once, before the first window is shown.
void startPaintThreads();

} // namespace vtl
