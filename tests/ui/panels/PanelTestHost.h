#pragma once

// A stand-in for the project view: the two directory panels side by side over one row model
// and one controller, a router whose posted actions wait until the test delivers them, and the
// activation rule (a press makes its panel the active one, the other inactive).

#include "engine/compare/ComparisonFixture.h"
#include "support/UiModelDoubles.h"
#include "ui/controls/PanelActivation.h"
#include "ui/model/commands/CommandRouter.h"
#include "ui/model/panels/RowListController.h"
#include "ui/panels/DirectoryPanels.h"
#include "ui/panels/PanelTreeView.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace mirsand::test {

// Every action enabled but those in `disabled`; records what runs.
class RecordingHandler final : public ActionHandler
{
public:
    void QueryActionState(ActionFlags &flags) override
    {
        for (int action = 0; action < kActionCount; ++action)
            flags[static_cast<size_t>(action)] =
                std::find(disabled.begin(), disabled.end(), action) == disabled.end() ? 1 : 0;
    }
    void ExecuteAction(int action) override { executed.push_back(action); }
    std::vector<int> disabled;
    std::vector<int> executed;
};

// Activates the panel a press came from, as the project view does.
class PanelHostWidget : public QWidget
{
public:
    bool event(QEvent *event) override
    {
        if (event->type() == PanelActivationEvent::EventType()) {
            auto *source = static_cast<PanelActivationEvent *>(event)->Source();
            activations.push_back(source);
            if (onActivate)
                onActivate(source);
            return true;
        }
        return QWidget::event(event);
    }
    std::vector<QWidget *> activations;
    std::function<void(QWidget *)> onActivate;
};

// "a/b/c" picture of a menu: items by text, "*" after a checked one, "(off)" after a greyed
// one, "-" for a separator, submenus in braces.
inline QString DescribeMenu(const QMenu &menu)
{
    QString out;
    for (QAction *action : menu.actions()) {
        if (action->isSeparator()) {
            out += "-|";
            continue;
        }
        out += action->text();
        if (action->menu())
            out += "{" + DescribeMenu(*action->menu()) + "}";
        if (action->isChecked())
            out += "*";
        out += action->isEnabled() ? "|" : "(off)|";
    }
    return out;
}

struct PanelHost
{
    // The tree: a directory with files, a local-only and a server-only file, a rename-rule
    // error and `files` equal files.
    explicit PanelHost(int files = 60, int width = 1000, int height = 420)
    {
        TreeBuilder tree;
        tree.LocalFile("docs/readme.txt", 1234, Seconds(100));
        tree.ServerFile("docs/readme.txt", 1000, Seconds(50));
        tree.LocalFile("new.txt", 7, Seconds(2));
        tree.ServerFile("old.txt", 8, Seconds(3));
        tree.renameRules = {{"*.e1", ""}};
        tree.LocalFile("broken.e1");
        for (int i = 0; i < files; ++i)
            tree.BothFiles("file" + std::to_string(100 + i) + ".txt");
        Load(tree);
        Init(width, height);
    }
    explicit PanelHost(TreeBuilder &tree, int width = 1000, int height = 420)
    {
        Load(tree);
        Init(width, height);
    }
    ~PanelHost() { router->RemoveHandler(&handler); }

    void Load(TreeBuilder &tree) { model->MergeChildren(model->Reload(tree.Build())); }

    void Init(int width, int height)
    {
        router->AddHandler(&handler);
        router->UpdateStates();
        local = new LocalDirectoryPanel(router, controller);
        server = new ServerDirectoryPanel(router, controller);
        local->Create(&window);
        server->Create(&window);
        local->SetTitle("/home/ann/site");
        server->SetTitle("ftp.example.net", "/www");
        for (DirectoryPanel *panel :
             {static_cast<DirectoryPanel *>(local), static_cast<DirectoryPanel *>(server)}) {
            panel->Tree()->SetMenuRunner([this](QMenu &menu, const QPoint &) {
                menus.push_back(DescribeMenu(menu));
                return choose ? choose(menu) : nullptr;
            });
        }
        window.onActivate = [this](QWidget *source) {
            Activate(source == server ? static_cast<DirectoryPanel *>(server) : local);
        };
        window.resize(width, height);
        Place(false);
        window.show();
        window.activateWindow();
        local->ShowTree();
        server->ShowTree();
        Activate(local);
    }

    // Side by side with 4 px between them; swapped puts the server panel on the left.
    void Place(bool swapped)
    {
        const int half = (window.width() - 4) / 2;
        DirectoryPanel *left = swapped ? static_cast<DirectoryPanel *>(server) : local;
        DirectoryPanel *right = swapped ? static_cast<DirectoryPanel *>(local) : server;
        left->setGeometry(0, 0, half, window.height());
        right->setGeometry(half + 4, 0, window.width() - half - 4, window.height());
    }

    void Activate(DirectoryPanel *panel)
    {
        DirectoryPanel *other = panel == local ? static_cast<DirectoryPanel *>(server) : local;
        other->SetActive(false);
        panel->SetActive(true);
        panel->TakeFocus();
    }

    // The actions posted so far, delivered now.
    std::vector<int> Posted()
    {
        delivery->DeliverAll();
        return handler.executed;
    }

    std::shared_ptr<HeldDelivery> delivery = std::make_shared<HeldDelivery>();
    RecordingHandler handler;
    std::shared_ptr<CommandRouter> router = MakeCommandRouter(MainCommandIds(), delivery);
    NoWaitClock clock;
    std::shared_ptr<TreeRowModel> model = std::make_shared<TreeRowModel>();
    std::shared_ptr<RowListController> controller =
        std::make_shared<RowListController>(model, clock);
    PanelHostWidget window;
    LocalDirectoryPanel *local = nullptr;   // child of window
    ServerDirectoryPanel *server = nullptr; // child of window
    std::vector<QString> menus;
    std::function<QAction *(QMenu &)> choose;
};

} // namespace mirsand::test
