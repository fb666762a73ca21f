#include "lab/window/chart_file.h"

namespace lab {

bool WriteChartFile(QChart*, const std::string& path, QSize, std::string& why)
{
    why = "cannot write " + path + ": charts are not written yet";
    return false;
}

}  // namespace lab
