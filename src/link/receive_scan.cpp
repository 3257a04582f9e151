#include "link/receive_scan.h"

namespace vx {

void RX_cmd_Data_Anal(Context&) {}
}  // namespace vx
