// dtcheck --schema: the tool's mode that checks a whole store.
#pragma once

// Whether the command line asks for it (--schema before any "--").
bool wants_schema(int argc, char **argv);

// Runs it: 0 when the store satisfies the schema, 1 on any violation, 2 on
// a usage error or a schema that cannot be read or has a bad rule.
int schema_main(int argc, char **argv);
