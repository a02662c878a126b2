// The library's own source: the compiled palette icons sit in the object library that
// qt_add_resources attaches.
