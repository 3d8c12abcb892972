// Test-only trades. "999001" is a generic batch workflow trade: it must carry a data file with at
// least one row, goes through check and approval like any business trade, and its approval
// changes nothing. It is not in the function list the login returns.
#include "TradeRegistry.h"

namespace lxsb {

void registerDemoTrades(TradeRegistry& registry) {
    WorkflowSpec flow;
    flow.makerFunc = "999001";
    flow.dataFile = true;
    flow.checkFunc = "919001";
    flow.approveFunc = "929001";
    flow.validate = [](TradeContext& ctx) {
        if (!ctx.dataFile) throw TradeError(ret::kDataFile, "该交易必须附带数据文件！");
        if (ctx.dataFile->rows.empty())
            throw TradeError(ret::kDataFile, "数据文件【" + ctx.dataFileName + "】中没有记录！");
    };
    flow.onApprove = [](TradeContext&, const TradeRecord&, const Request&) {};
    registry.addWorkflow("999001", "测试批量交易", std::move(flow));
}

} // namespace lxsb
