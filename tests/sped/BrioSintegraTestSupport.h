#pragma once
// Helpers of the Sintegra tests: a scratch folder, file bytes, the oracle
// checker and the field table of the oracle folder.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

class TBrioSintegra;

namespace sintegra_teste {

// Registers 10 and 11 of a station in Ribeirão Preto, for March 2024.
void PreencheCabecalho(TBrioSintegra& s);

// A fresh folder under the system temp folder, removed at the end.
class PastaTemporaria {
public:
    PastaTemporaria();
    ~PastaTemporaria();
    std::string Caminho(const std::string& nome) const { return (FPasta / nome).string(); }
    std::vector<std::string> Arquivos() const;  // names in the folder

private:
    std::filesystem::path FPasta;
};

std::string LeBytes(const std::string& caminho);
// Lines of a CR LF file, without their ends.
std::vector<std::string> Linhas(const std::string& bytes);

// Runs the independent checker on a file; returns its exit status and output.
int RodaVerificador(const std::string& caminho, std::string& saida);

// Fields of a line by the oracle's width table: name -> text. `soma` gets the
// table's total width for the register (0 when the table has no row for it).
struct CamposOraculo {
    std::string Elemento;
    int Soma = 0;
    std::map<std::string, std::string> Campos;
};
CamposOraculo CamposPelaTabela(const std::string& linha);

}  // namespace sintegra_teste
