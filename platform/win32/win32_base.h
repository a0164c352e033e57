// The whole base of the layer in one include, for code written against
// the platform's names.
#pragma once

#include "cfile.h"
#include "cstring.h"
#include "file_api.h"
#include "kernel_object.h"
#include "last_error.h"
#include "message_box.h"
#include "module_table.h"
#include "process_api.h"
#include "text_encoding.h"
#include "thread_api.h"
#include "time_api.h"
#include "time_conversion.h"
#include "win_types.h"
