#include "record/spreadsheet_opener.h"

namespace vx {

int excel_open(Context&, int, int, int, void*, int, int) { return 0; }
}  // namespace vx
