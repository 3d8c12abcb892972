#pragma once
// Forms, guarded form pointers and the application object.

#include "LxControls.h"

#include <deque>

namespace lxui {

class Grid;

// Modal results.
enum ModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7
};
enum class CloseAction { None, Hide, Free };

// A form's view is told of every change of the form's controls (the renderer is one).
class LXUI_EXPORT FormView {
public:
    virtual ~FormView() = default;
    virtual void controlChanged(Component& component, Change what) = 0;
    virtual void formDestroyed(Form& form) = 0;
    // A component was created after the view was set.
    virtual void componentAdded(Component& component) { (void)component; }
};

class LXUI_EXPORT Form : public Container {
public:
    explicit Form(QString name);
    ~Form() override;

    QString caption() const { return Container::caption(); }

    // Finds a component of this form by name (controls, columns are found through their grid).
    Component* findControl(const QString& name) const;
    template <class T> T* find(const QString& name) const { return dynamic_cast<T*>(findControl(name)); }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Takes ownership of a component created elsewhere (a container's item) and registers it.
    static Component* adoptComponent(Form& form, std::unique_ptr<Component> component) {
        Component* raw = component.get();
        form.adopt(std::move(component));
        return raw;
    }
    // Makes room for `count` components at once (a form that knows it holds many).
    void reserveComponents(size_t count) {
        components_.reserve(count);
        creationOrder_.reserve(count);
    }
    // Non-visual components: timers, pop-up menus.
    template <class T, class... Args> T* addComponent(const QString& name, Args&&... args);

    // Focus and tab order. The tab order is the order of creation unless set explicitly.
    Control* activeControl() const { return activeControl_; }
    std::vector<Control*> tabOrder() const;
    void setTabOrder(std::vector<Control*> order);
    // The next control after `from` in the tab order that can take the focus (wraps around);
    // null when none can.
    Control* nextFocusable(const Control* from, bool forward = true) const;
    bool focusNext(bool forward = true);

    // Shows the form non-modally (the application's show hook docks it); runs OnShow.
    void show();
    // Runs the form modally through the application's modal runner; returns the modal result.
    int showModal();
    bool isModal() const { return modal_; }
    int modalResult() const { return modalResult_; }
    // Setting a non-zero result asks a modal run to end (the runner calls tryCloseModal).
    void setModalResult(int result);
    // Close-query, then close; returns whether the form closed. A modal form that closes gets
    // mrCancel as its result when it had none.
    bool close();
    // For modal runners: runs the close rules for a modal result that was set; a refused close
    // resets the result to mrNone.
    bool tryCloseModal();
    // Marks the form for destruction once no handler of it is running any more.
    void release();
    bool released() const { return released_; }
    bool isShown() const { return shown_; }

    // A key combination such as "Ctrl+A" or "Alt+Down": the focused button edit's buttons, the
    // focused control's pop-up menu, then the form's toolbars. Returns whether a command ran.
    bool pressShortcut(const QString& keys);

    FormView* view() const { return view_; }
    void setView(FormView* view) { view_ = view; }
    // Whether one of the form's handlers is running now.
    bool inHandler() const { return handlerDepth_ > 0; }

    std::function<void(Form*)> OnShow;
    std::function<void(Form*, bool& canClose)> OnCloseQuery;
    std::function<void(Form*, CloseAction& action)> OnClose;
    std::function<void(Form*)> OnDestroy;
    // What a close does when OnClose leaves it unchanged.
    CloseAction defaultCloseAction = CloseAction::Hide;
    // A dialog border: the window keeps its size and offers only the close button.
    bool fixedBorder = false;

    // Token that lives exactly as long as the form (see FormPointer).
    std::weak_ptr<void> lifeToken() const { return lifeToken_; }

private:
    friend class Component;
    friend class Control;
    friend class Container;
    friend class Application;
    friend class PageControl;
    friend class TabSheet;
    void adopt(std::unique_ptr<Component> component);
    void focusChanged(Control* control);
    void controlHidden(Control* control);

    std::vector<std::unique_ptr<Component>> components_;
    std::vector<Control*> creationOrder_;
    std::vector<Control*> explicitTabOrder_;
    Control* activeControl_ = nullptr;
    FormView* view_ = nullptr;
    int modalResult_ = mrNone;
    int handlerDepth_ = 0;
    bool modal_ = false;
    bool shown_ = false;
    bool released_ = false;
    std::shared_ptr<int> lifeToken_ = std::make_shared<int>(0);
};

// A pointer to a form that reads as null once the form is destroyed (a unit's form variable).
template <class T> class FormPointer {
public:
    FormPointer() = default;
    FormPointer(T* form) { *this = form; }
    FormPointer& operator=(T* form) {
        form_ = form;
        token_ = form ? form->lifeToken() : std::weak_ptr<void>();
        return *this;
    }
    T* get() const { return token_.expired() ? nullptr : form_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const T* other) const { return get() == other; }

private:
    T* form_ = nullptr;
    std::weak_ptr<void> token_;
};

// The application object: main form, title, the message pump and the hooks through which a
// front end (Qt, or a test) runs modal forms, shows forms and processes messages.
class LXUI_EXPORT Application {
public:
    static Application& instance();

    Form* mainForm = nullptr;
    QString title;

    // Runs a form modally and returns its modal result (the Qt front end opens a dialog; tests
    // install scripts). Without one, a modal run returns the result the form already has.
    std::function<int(Form&)> modalRunner;
    // Told when a form is shown non-modally (the host docks it).
    std::function<void(Form&)> showHook;
    // Runs the front end's event loop once (the Qt front end installs it).
    std::function<void()> processMessagesHook;
    // Told when an event was posted or a form released, so a front end can schedule delivery.
    std::function<void()> wakeHook;

    // Delivers pending messages: the front end's events, the posted events, then destroys the
    // released forms whose handlers have all returned.
    void processMessages();
    // Queues an event for the next processMessages (tests queue the person's actions here).
    void post(std::function<void()> event);
    size_t pendingEvents() const { return posted_.size(); }
    // Delivers what was posted and destroys released forms (what processMessages does after
    // the front end's loop).
    void deliverPending();

    const std::vector<Form*>& forms() const { return forms_; }
    // Fires every enabled timer of every form once (tests).
    int fireTimers();
    // Destroys every form (end of a test or of the program).
    void destroyAllForms();

private:
    friend class Form;
    void registerForm(Form* form);
    void unregisterForm(Form* form);
    void releaseForm(Form* form);
    void destroyReleasedForms();

    std::vector<Form*> forms_;
    std::vector<Form*> released_;
    std::deque<std::function<void()>> posted_;
};

// ---- templates ----

template <class Handler, class... Args> void Component::fire(const Handler& handler, Args&&... args) {
    if (!handler) return;
    Form* owner = form_;
    Handler copy = handler; // the handler may detach or replace itself while it runs
    if (owner) ++owner->handlerDepth_;
    struct Leave {
        Form* form;
        ~Leave() {
            if (form) --form->handlerDepth_;
        }
    } leave{owner};
    copy(std::forward<Args>(args)...);
}

template <class T, class... Args> T* Container::add(const QString& name, Args&&... args) {
    auto control = std::make_unique<T>(this, name, std::forward<Args>(args)...);
    T* raw = control.get();
    form()->adopt(std::move(control));
    return raw;
}

template <class T, class... Args> T* Form::addComponent(const QString& name, Args&&... args) {
    auto component = std::make_unique<T>(this, name, std::forward<Args>(args)...);
    T* raw = component.get();
    adopt(std::move(component));
    return raw;
}

} // namespace lxui
