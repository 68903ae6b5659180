/*
 * Checks the form class, the colour conversion and the grid model against real Qt objects. Modal
 * tests act on the form from a show handler or from a timer queued beforehand, since ShowModal
 * returns only when a result is set or the form closes. The grid test feeds the model from an
 * in-memory data source and signals changes by hand.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <vector>

#include "platform/ui/DataAware.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "tests/support/QtApp.h"

using namespace ui;

class Forms : public testing::Test {
protected:
    // Qt needs its application object before the first widget, and the tests build their forms
    // only after this has run.
    void SetUp() override { testsupport::QtApp(); }
};

TEST_F(Forms, ShowModalReturnsTheResultAHandlerSets) {
    TForm form;
    int shows = 0;
    form.OnShow = [&](QObject* sender) {
        EXPECT_EQ(sender, &form);
        ++shows;
    };
    // Runs inside ShowModal's event loop, the only point where the form can be seen open and
    // modal.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.isModal());
        form.SetModalResult(mrOk);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(shows, 1);

    // Closed without a result: Cancel, and OnClose is told.
    bool closed = false;
    form.OnClose = [&](QObject*) { closed = true; };
    QTimer::singleShot(0, [&] { form.Close(); });
    // The same form is shown again, so this also proves that the earlier mrOk does not linger as
    // the result.
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_TRUE(closed);
    EXPECT_EQ(shows, 2);
}

TEST_F(Forms, ResultSetByTheShowHandlerEndsTheModalShowAtOnce) {
    TForm form;
    // No timer is queued to close the form, so a result set this early must be honoured or the
    // call would keep waiting.
    form.OnShow = [&](QObject*) { form.SetModalResult(mrNo); };
    EXPECT_EQ(form.ShowModal(), mrNo);
}

TEST_F(Forms, SingleBorderIsFixedSizeAndScreenCentred) {
    TForm form;
    form.SetBorderStyle(TBorderStyle::bsSingle);
    form.SetPosition(TPosition::poScreenCenter);
    form.SetClientWidth(300);
    form.SetClientHeight(120);
    form.SetCaption("Sangria");
    form.Show();
    EXPECT_EQ(form.size(), QSize(300, 120));
    // Equal minimum and maximum sizes are what stop the user from resizing a Qt window.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.windowTitle(), "Sangria");
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint off = form.geometry().center() - area.center();
    // Integer centres round, so a small offset is accepted.
    EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
}

TEST(Graphics, ColoursAreBlueGreenRed) {
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(clNavy), QColor(0, 0, 128));
    // Red sits in the low byte: 0x336699 gives red 0x99, green 0x66 and blue 0x33.
    EXPECT_EQ(ToQColor(0x336699), QColor(0x99, 0x66, 0x33));
}

namespace {

// Editing rows tells nobody; whoever changes them must call NotifyDataChange for a model to
// follow.
class Rows : public IDataSource {
public:
    std::vector<std::vector<std::string>> rows;
    int current = -1;
    int RecordCount() const override { return static_cast<int>(rows.size()); }
    int FieldCount() const override { return 2; }
    std::string FieldCaption(int field) const override { return field == 0 ? "Código" : "Descrição"; }
    std::string DisplayText(int record, int field) const override { return rows.at(record).at(field); }
    int CurrentRecord() const override { return current; }
    void MoveTo(int record) override { current = record; }
};

}  // namespace

TEST(DataGridModel, ShowsTheDataSetAndFollowsItsChanges) {
    Rows data;
    data.rows = {{"1", "GASOLINA COMUM"}};
    TDataGridModel model(data);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Descrição");
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "GASOLINA COMUM");
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    data.rows.push_back({"2", "ETANOL"});
    data.NotifyDataChange();
    // Exactly one reset for one notification, after which the model reads the new row from the
    // source.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "ETANOL");
}
