// A grid over a data set through the data-aware source.
#include <gtest/gtest.h>

#include "platform/db/DBClient.h"
#include "platform/db/ui/DataSource.h"
#include "tests/support/QtApp.h"

namespace {

// The model is built before the data set has rows, so every row count and cell text checked here
// has to follow the appends, the edit and the cancel through the source.
TEST(DataSource, AGridFollowsTheDataSetAndItsCursor) {
    testsupport::QtApp();
    db::TClientDataSet ds;
    ds.FieldDefs().Add("NOME", db::TFieldType::ftString, 10);
    ds.FieldDefs().Add("VALOR", db::TFieldType::ftFloat);
    ds.CreateDataSet();
    ds.FieldByName("VALOR").DisplayFormat = "###,##0.00";
    ds.FieldByName("NOME").DisplayLabel = "Nome";
    db::TDataSource source(ds);
    ui::TDataGridModel model(source);
    int moves = 0;
    source.OnCursorMove = [&] { ++moves; };
    for (double v : {1234.5, 2.0}) {
        ds.Append();
        ds.FieldByName("NOME").SetAsString("Item");
        ds.FieldByName("VALOR").SetAsFloat(v);
        ds.Post();
    }
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Nome");
    // The mask is written with a comma for thousands and a point for decimals, but the output
    // swaps them: 1234.5 becomes 1.234,50.
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "1.234,50");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "2,00");
    // The cursor is still on the second record, the last one posted, so the edit shows in row 1.
    ds.Edit();
    ds.FieldByName("VALOR").SetAsFloat(3);
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "3,00");  // the row being typed
    ds.Cancel();
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "2,00");
    source.MoveTo(0);
    EXPECT_EQ(source.CurrentRecord(), 0);
    EXPECT_GE(moves, 1);
}

}  // namespace
