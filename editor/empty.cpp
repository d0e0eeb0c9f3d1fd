// Stands in for the editor's sources while none exist yet.
void mirelkan_placeholder() {}
