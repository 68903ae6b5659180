#pragma once
// Plain edits bound to the fields of a data set by name, for the
// registration windows.
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

class QLineEdit;
class QWidget;

namespace db {
class TDataSet;
}

// Edits named by their fields; loaded from and written to the current record.
class TCamposTela {
public:
    // Adds "caption: [edit]" rows to the page's form layout.
    void Adiciona(QWidget* pagina, std::initializer_list<std::pair<const char*, const char*>> campos);
    QLineEdit* operator[](const std::string& campo) const { return FEdits.at(campo); }
    void Carrega(const db::TDataSet& ds);
    void Grava(db::TDataSet& ds);

private:
    std::map<std::string, QLineEdit*> FEdits;
};

