// How the client library hands a record to its caller: the caller's context, the record's bytes, its length.
#pragma once

using MarlCallback = void (*)(void* context, unsigned char* bytes, unsigned long length);
