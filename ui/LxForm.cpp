/*
 * Forms register with the application singleton as they are built and unregister as they are
 * destroyed, and each form owns its components. Focus moves along tabOrder: the explicit order
 * first, then focus-kind controls in creation order, with OnExit of the old control before OnEnter
 * of the new one. Closing with the Free action only queues the form. The application deletes
 * queued forms after delivering posted events, but only once they are no longer inside a handler.
 * fireTimers walks the timers of every live form.
 */
#include "LxForm.h"
#include "LxGrid.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <limits>

namespace lxui {

// ---- Form ----

Form::Form(QString name) : Container(nullptr, std::move(name)) {
    // The form owns itself and stays hidden until show or showModal.
    setOwnerForm(this);
    setVisible(false);
    Application::instance().registerForm(this);
}

Form::~Form() {
    // OnDestroy runs before the view is told and before any component is destroyed, so the handler
    // still finds its controls.
    if (OnDestroy) OnDestroy(this);
    if (view_) view_->formDestroyed(*this);
    view_ = nullptr;
    Application::instance().unregisterForm(this);
    lifeToken_.reset();
    activeControl_ = nullptr;
    // Children go before their parents: destroy in reverse order of creation.
    while (!components_.empty())
        components_.pop_back();
}

void Form::adopt(std::unique_ptr<Component> component) {
    // Only controls enter creationOrder_, which tabOrder walks; timers, menus and toolbar items
    // live only in components_.
    if (auto* control = dynamic_cast<Control*>(component.get())) creationOrder_.push_back(control);
    components_.push_back(std::move(component));
    if (view_) view_->componentAdded(*components_.back());
}

Component* Form::findControl(const QString& name) const {
    // An empty name never matches. With duplicate names the earliest added component wins.
    if (name.isEmpty()) return nullptr;
    for (const auto& component : components_)
        if (component->name() == name) return component.get();
    return nullptr;
}

std::vector<Control*> Form::tabOrder() const {
    // Example: explicit [b] with focus-kind controls a, b, c created in that order gives [b, a,
    // c].
    std::vector<Control*> order = explicitTabOrder_;
    for (Control* control : creationOrder_)
        if (control->isFocusKind() && std::find(order.begin(), order.end(), control) == order.end())
            order.push_back(control);
    return order;
}

void Form::setTabOrder(std::vector<Control*> order) {
    explicitTabOrder_ = std::move(order);
}

Control* Form::nextFocusable(const Control* from, bool forward) const {
    std::vector<Control*> order = tabOrder();
    if (!forward) std::reverse(order.begin(), order.end());
    const int n = static_cast<int>(order.size());
    if (n == 0) return nullptr;
    // start stays -1 when from is null or absent, so the first step lands on index 0. Example with
    // n = 3 and start = 2: steps 1..3 visit 0, 1, 2, and from itself is skipped.
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (order[i] == from) start = i;
    for (int step = 1; step <= n; ++step) {
        Control* candidate = order[((start + step) % n + n) % n];
        if (candidate != from && candidate->canFocus() && candidate->tabStop()) return candidate;
    }
    return nullptr;
}

bool Form::focusNext(bool forward) {
    Control* next = nextFocusable(activeControl_, forward);
    return next && next->setFocus();
}

void Form::focusChanged(Control* control) {
    if (control == activeControl_) return;
    Control* old = activeControl_;
    // Set before OnExit runs, so a setFocus from the exit handler re-enters here and the check
    // below stops this call's OnEnter.
    activeControl_ = control;
    if (old) {
        old->changed(Change::Focus);
        old->fire(old->OnExit, old);
    }
    // The exit handler may have moved the focus elsewhere already.
    if (activeControl_ != control) return;
    if (control) {
        control->changed(Change::Focus);
        control->fire(control->OnEnter, control);
    }
}

void Form::controlHidden(Control* control) {
    // A control that can no longer hold the focus gives it up (without enter/exit events).
    if (activeControl_ && !activeControl_->canFocus()) {
        // Focus is dropped only when the hidden control is the active control or one of its
        // ancestors.
        for (Control* c = activeControl_; c; c = c->parent())
            if (c == control) {
                activeControl_ = nullptr;
                break;
            }
    }
}

void Form::show() {
    shown_ = true;
    setVisible(true);
    // Only show runs showHook; showModal does not.
    if (Application::instance().showHook) Application::instance().showHook(*this);
    fire(OnShow, this);
}

int Form::showModal() {
    modal_ = true;
    shown_ = true;
    modalResult_ = mrNone;
    setVisible(true);
    fire(OnShow, this);
    // Without a modalRunner, a result set in OnShow, or mrNone, is returned at once.
    int result = modalResult_;
    auto& app = Application::instance();
    if (app.modalRunner) result = app.modalRunner(*this);
    modal_ = false;
    setVisible(false);
    return result;
}

void Form::setModalResult(int result) {
    modalResult_ = result;
    changed(Change::Style);
}

bool Form::close() {
    // Closing a modal form that has no result counts as cancel; the result returns to mrNone when
    // the close is refused.
    if (modal_ && modalResult_ == mrNone) modalResult_ = mrCancel;
    bool canClose = true;
    fire(OnCloseQuery, this, canClose);
    if (!canClose) {
        if (modal_) modalResult_ = mrNone;
        return false;
    }
    // Modal forms always start from Hide; OnClose may change the action through its reference.
    CloseAction action = modal_ ? CloseAction::Hide : defaultCloseAction;
    fire(OnClose, this, action);
    if (action == CloseAction::None) {
        if (modal_) modalResult_ = mrNone;
        return false;
    }
    shown_ = false;
    setVisible(false);
    // Free does not delete here: release queues the form for destroyReleasedForms.
    if (action == CloseAction::Free) release();
    return true;
}

bool Form::tryCloseModal() {
    if (modalResult_ == mrNone) return false;
    return close();
}

void Form::release() {
    if (released_) return;
    // The flag makes repeated releases queue the form once.
    released_ = true;
    Application::instance().releaseForm(this);
}

bool Form::pressShortcut(const QString& keys) {
    // Lookup order is the active ButtonEdit's buttons, then Enter as accept, then the active
    // control's pop-up menu, then showing toolbars. The first item that runs ends the search, and
    // Enter with enterAccepts never reaches the toolbars.
    if (auto* edit = dynamic_cast<ButtonEdit*>(activeControl_)) {
        if (edit->findButton.shortcut == keys && edit->clickFindButton()) return true;
        if (edit->acceptButton.shortcut == keys && edit->clickAcceptButton()) return true;
        if (edit->enterAccepts && (keys == QStringLiteral("Enter") || keys == QStringLiteral("Return")))
            return edit->clickAcceptButton();
    }
    if (activeControl_ && activeControl_->popupMenu()) {
        for (ToolbarItem* item : activeControl_->popupMenu()->items())
            if (item->shortcut == keys && item->click()) return true;
    }
    for (const auto& component : components_) {
        auto* toolbar = dynamic_cast<Toolbar*>(component.get());
        if (!toolbar || !toolbar->showing()) continue;
        for (ToolbarItem* item : toolbar->items())
            if (item->shortcut == keys && item->click()) return true;
    }
    return false;
}

// ---- Application ----

Application& Application::instance() {
    static Application application;
    return application;
}

void Application::registerForm(Form* form) {
    forms_.push_back(form);
}

void Application::unregisterForm(Form* form) {
    // Also removes the form from released_, so a form deleted elsewhere is not deleted again.
    std::erase(forms_, form);
    std::erase(released_, form);
    if (mainForm == form) mainForm = nullptr;
}

void Application::releaseForm(Form* form) {
    released_.push_back(form);
    if (wakeHook) wakeHook();
}

void Application::destroyReleasedForms() {
    if (released_.empty()) return; // the usual case, once per row of a long loop
    // Forms are collected first because delete erases them from released_ while iterating. Forms
    // inside a handler stay queued for a later round.
    std::vector<Form*> ready;
    for (Form* form : released_)
        if (!form->inHandler()) ready.push_back(form);
    for (Form* form : ready)
        delete form; // the destructor unregisters it
}

void Application::post(std::function<void()> event) {
    posted_.push_back(std::move(event));
    if (wakeHook) wakeHook();
}

void Application::deliverPending() {
    // Events posted while delivering wait for the next round, as in a real message loop.
    size_t count = posted_.size();
    while (count-- > 0 && !posted_.empty()) {
        auto event = std::move(posted_.front());
        posted_.pop_front();
        if (event) event();
    }
    // Released forms go only after the posted events ran, since those events may still touch them.
    destroyReleasedForms();
}

void Application::processMessages() {
    // A loop that pumps after every row must not pay a turn of the front end's event loop each
    // time: the front end runs at most every 10 ms (the person sees no difference).
    // The coarse clock (a few ms fine) suffices for that and costs next to nothing per call.
    if (processMessagesHook) {
        // Starting at min/2 lets the first call pass without overflowing the subtraction. Example:
        // calls at 100 ms and 105 ms run the hook once; a call at 110 ms runs it again.
        static int64_t lastMs = std::numeric_limits<int64_t>::min() / 2;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        const int64_t nowMs = static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
        if (nowMs - lastMs >= 10) {
            lastMs = nowMs;
            processMessagesHook();
        }
    }
    // Posted events are delivered on every call, whatever the throttle decided.
    deliverPending();
}

int Application::fireTimers() {
    int fired = 0;
    // A handler may delete forms, so the loop walks a copy and skips forms no longer registered.
    // Each form's timers are gathered before any fires.
    std::vector<Form*> snapshot = forms_;
    for (Form* form : snapshot) {
        if (std::find(forms_.begin(), forms_.end(), form) == forms_.end()) continue;
        std::vector<Timer*> timers;
        for (const auto& component : form->components())
            if (auto* timer = dynamic_cast<Timer*>(component.get())) timers.push_back(timer);
        for (Timer* timer : timers)
            if (timer->fire()) ++fired;
    }
    return fired;
}

void Application::destroyAllForms() {
    // Pending events are dropped without running.
    posted_.clear();
    while (!forms_.empty())
        delete forms_.back();
    released_.clear();
}

} // namespace lxui
