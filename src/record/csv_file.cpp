#include "record/csv_file.h"

namespace vx {

void File_save(Context&) {}
void Max_value_update(MonitorState&, int32_t) {}
}  // namespace vx
