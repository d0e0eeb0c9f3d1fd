// Stands in for the library's sources while none exist yet.
namespace ostrel { void library_placeholder() {} }
