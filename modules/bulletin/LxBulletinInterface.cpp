#include "LxBulletinInterface.h"

#include "LxFormBulletinInfoSetEdit.h"
#include "LxFormBulletinInfoSetList.h"
#include "LxFormCurrentBulletin.h"

const char* const kBulletinFunctionCodes =
    "200600|2006001|100600|110600|120600|100600E|100600U|100600S|100600V|200602|N200602";

namespace {

int loadCurrentBulletin(const TModuleInfo&, TActionKind) {
    return LoadBulletinInfo();
}

// "2006001": the bulletin the caller passes, shown in the edit dialog.
int loadBulletinView(const TModuleInfo& info, TActionKind kind) {
    if (!info.CallerData) {
        LxMessageError(QStringLiteral("加载公告信息维护编辑窗体出错！"),
                       QStringLiteral("没有需要查看的公告信息。"));
        return -1;
    }
    return LoadBulletinInfoSetEdit(kind, *static_cast<TBulletinManageInfo*>(info.CallerData));
}

// In the order LoadModule compares them. "N200602" is the list's query, not a form.
const lxfw::FunctionEntry kFunctions[] = {
    {"200600", akView, loadCurrentBulletin},          {"2006001", akView, loadBulletinView},
    {"100600", akInput, LoadBulletinInfoSetList},     {"110600", akCheck, LoadBulletinInfoSetList},
    {"120600", akApprove, LoadBulletinInfoSetList},   {"100600E", akModify, LoadBulletinInfoSetList},
    {"100600U", akWithdraw, LoadBulletinInfoSetList}, {"100600S", akSubmit, LoadBulletinInfoSetList},
    {"100600V", akView, LoadBulletinInfoSetList},     {"200602", akQuery, LoadBulletinInfoSetList},
};

// What a bulk review shows of each trade, read from its verified content.
const lxfw::SummaryField kSummary[] = {
    {"100600", "笔数", "@lines", nullptr},
    {"100600", "操作", "@OPER_FLAG", "0=新增|1=删除|2=修改"},
    {"100600", "公告标题", "@bulletin_title", nullptr},
};

} // namespace

LX_PACKAGE_ENTRY_POINTS(kFunctions, kBulletinFunctionCodes)
LX_PACKAGE_SUMMARY(kSummary)
