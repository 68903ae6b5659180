#pragma once
// A data set's fields by name, as the commerce units read and edit them: an
// empty number reads as 0.
#include <string>

#include "platform/db/DB.h"

namespace campos {

inline db::TField& Campo(db::TDataSet& ds, const char* nome) { return ds.FieldByName(nome); }
inline int Int(const db::TDataSet& ds, const char* nome) {
    const db::TField& f = ds.FieldByName(nome);
    return f.IsNull() ? 0 : f.AsInteger();
}
inline double Num(const db::TDataSet& ds, const char* nome) {
    const db::TField& f = ds.FieldByName(nome);
    return f.IsNull() ? 0 : f.AsFloat();
}
inline std::string Txt(const db::TDataSet& ds, const char* nome) { return ds.FieldByName(nome).AsString(); }
inline rtl::TDateTime Dt(const db::TDataSet& ds, const char* nome) { return ds.FieldByName(nome).AsDateTime(); }
inline bool TemLinha(const db::TDataSet& ds) { return ds.Active() && !ds.IsEmpty(); }
// Edit mode, unless the data set is already being edited or filled.
inline void Edita(db::TDataSet& ds) {
    if (ds.State() != db::TDataSetState::dsEdit && ds.State() != db::TDataSetState::dsInsert) ds.Edit();
}

}  // namespace campos
