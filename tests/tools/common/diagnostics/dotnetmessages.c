/* A resource-only module: the string table is all it carries. */
int DotNetMessagesModule(void) { return 0; }
