// The library's own source: the compiled resource tree itself sits in the object library
// that qt_add_resources attaches, so without this file the library would have none.
