#include "Mosaicore/Implementation/SmartScan/SmartScanFlow.h"

namespace mosaicore {

SmartScanMetroStopData::SmartScanMetroStopData()
    : title(toolkit::Observable<SmartScanMetroTextData>::create({"", std::nullopt}, true)),
      subtitle(toolkit::Observable<SmartScanMetroTextData>::create({"", std::nullopt}, true)),
      flowStatus(toolkit::Observable<SmartScanFlowStatus>::create(SmartScanFlowStatus::waiting, true)),
      processStatus(toolkit::Observable<SmartScanProcessStatus>::create(SmartScanProcessStatus::waiting{}, true)) {}

SmartScanStepProgressScreenData::SmartScanStepProgressScreenData(modulekit::ViewControllerSetupContext context)
    : title(toolkit::Observable<std::string>::create("", true)),
      subtitle(toolkit::Observable<std::string>::create("", true)),
      progressDescription(toolkit::Observable<std::string>::create("", true)),
      progress(toolkit::Observable<Progress>::create(std::make_shared<const SmartScanProgressUpdateData>(0, 0, [] {}),
                                                     true)),
      currentObjectPath(toolkit::Observable<std::string>::create("", true)),
      context_(std::move(context)) {}

}  // namespace mosaicore
