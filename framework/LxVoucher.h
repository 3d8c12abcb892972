#pragma once
// The table of a trade voucher, built from a form's list grid.

#include "LxBaseForms.h"

namespace lxfw {

// An invisible grid with one text column per column of `source` (same names, same order) and,
// for each source row that `take` accepts, the cells as a voucher prints them:
//  - a date or time column that hides when empty: empty when its value reads as zero, else its text;
//  - a number column that hides when empty: empty for 0;
//  - another number column with a format mask: its value formatted with the mask (",0.00");
//  - a check-box column: "1" or "0";
//  - every other column its text (an image column its index as a number).
// The grid belongs to `form` for printing (LxPrintTradeVoucher takes the form's VoucherMarker
// into the report) and is freed with this object.
class LXFRAMEWORK_EXPORT VoucherGrid {
public:
    VoucherGrid(TfrmModuleBase& form, const lxui::Grid& source, const std::function<bool(int row)>& take);
    ~VoucherGrid();
    VoucherGrid(const VoucherGrid&) = delete;
    VoucherGrid& operator=(const VoucherGrid&) = delete;

    lxui::Grid* grid() const { return grid_; }

private:
    std::unique_ptr<lxui::Form> holder_;
    lxui::Grid* grid_ = nullptr;
};

// The form a voucher grid belongs to (null for other grids).
LXFRAMEWORK_EXPORT TfrmModuleBase* voucherGridOwner(const lxui::Grid* grid);

} // namespace lxfw
