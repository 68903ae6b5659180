#pragma once
// A SPED EFD file of January 2024 written into a fresh folder, and the
// independent checks of its lines: the block 9 checker and the official
// field counts of ../shared/oracles/sped.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sped/BrioEFDBloco_0.h"
#include "sped/BrioSpedFiscal.h"
#include "tests/sped/SpedTestSupport.h"

namespace efdteste {

extern const std::string kOraculos;
extern const std::string kDados;

// Lines of a file that must end every line in CR LF.
std::vector<std::string> Linhas(const std::string& Arquivo);
// Fields of a "|"-delimited line, the register code first.
std::vector<std::string> Campos(const std::string& Linha);
// check_efd_block9.py on a file; its output, and its exit code in `Codigo`.
std::string Verificador(const std::string& Arquivo, const std::string& Extra, int& Codigo);
// Fields per register (REG included) of one edition of the official guide.
std::map<std::string, int> CamposDoGuia(const std::string& Edicao);
// Fields per register (REG included) of the python-sped table.
std::map<std::string, int> CamposPythonSped();
// Lines whose field count differs from `Layout`, for the registers of `Blocos`
// (first letters of the codes) that the table knows and `Ignorar` does not name.
std::vector<std::string> ForaDoLayout(const std::vector<std::string>& Linhas, const std::map<std::string, int>& Layout,
                                      const std::string& Blocos, const std::set<std::string>& Ignorar = {});
// The 9900 rows of a file: register code to count.
std::map<std::string, int> Tally9900(const std::vector<std::string>& Linhas);
// Registers of the blocks named (first letters of the codes) whose 9900 row is
// missing or differs from the number of their lines in the file.
std::vector<std::string> TallyErrado(const std::vector<std::string>& Linhas, const std::string& Blocos);

// The message of the exception that `Criar` raises ("nenhuma exceção" when none).
std::string Mensagem(const std::function<void()>& Criar);

// The lines of a block's buffer.
std::vector<std::string> Linhas(const rtl::TStringList& Conteudo);

// One block writer on its own, set as the component sets it, for a January 2024
// file, with the block 0 that gives it register 0000.
template <typename Bloco>
struct BlocoSozinho {
    BlocoSozinho() {
        b.Bloco_0 = &b0;
        b.Delimitador = "|";
        b.TrimString = true;
        b.CurMascara = "#0.00";
        b.DT_INI = b0.DT_INI = rtl::EncodeDate(2024, 1, 1);
        b.DT_FIN = b0.DT_FIN = rtl::EncodeDate(2024, 1, 31);
        b0.Registro0000New()->COD_VER = sped::TBrioCodVer::vlVersao110;
    }
    std::vector<std::string> Conteudo() const { return Linhas(b.Conteudo()); }
    sped::TBloco_0 b0;
    Bloco b;
};

class ArquivoEFD : public PastaTemporaria {
protected:
    void SetUp() override;
    void TearDown() override;
    // The file, its 9999 equal to its line count and the block 9 checker content with it.
    std::vector<std::string> Grava();
    std::string Final() const { return Caminho("SPED.txt"); }

    sped::TBrioSPEDFiscal sped;
    std::vector<std::string> erros;
};

}  // namespace efdteste
