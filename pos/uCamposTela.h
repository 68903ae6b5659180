#pragma once
// Plain edits bound to the fields of a data set by name, for the
// registration windows.
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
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
    // Turns the field's edit into the edit of a list of codes and their descriptions (the
    // list shows both, the field takes the code); the field is loaded and written as before.
    QComboBox* Lista(const std::string& campo, const std::vector<std::pair<std::string, std::string>>& itens);
    // The codes and descriptions of a table's two columns, in the codes' order.
    static std::vector<std::pair<std::string, std::string>> Itens(const std::string& sql);
    void Carrega(const db::TDataSet& ds);
    void Grava(db::TDataSet& ds);

private:
    std::map<std::string, QLineEdit*> FEdits;
};

