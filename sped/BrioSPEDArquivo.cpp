/*
 * Keeps the settings common to the blocks of a SPED file and carries that file from a temporary
 * name to its final one. The setters for text options, period and error event store the value here
 * and pass it on through ParaCadaBloco, which the derived writer supplies. PreparaArquivo creates
 * one shared TArquivoTXT and points the blocks at it; after they are written, FechaArquivo syncs
 * and renames it, while CancelaGeracao drops the registers and the temporary file. A non-empty
 * `FTemporario` marks a file under construction.
 */
#include "sped/BrioSPEDArquivo.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "sped/BrioEFDBlocos.h"
#include "sped/BrioSped.h"

namespace sped {

TBrioSPEDArquivo::TBrioSPEDArquivo() : FTXT(std::make_unique<TBrioTXTClass>()), FPath(rtl::ApplicationPath()) {
    FTXT->SetLinhasBuffer(1000);
}

TBrioSPEDArquivo::~TBrioSPEDArquivo() = default;

// ParaCadaBloco is pure virtual here and walks blocks the derived class owns, so this cannot be
// called from this class's own constructor.
void TBrioSPEDArquivo::AplicaConfiguracao() {
    ParaCadaBloco([this](TBrioSPED& b) {
        b.Delimitador = FDelimitador;
        b.TrimString = FTrimString;
        b.CurMascara = FCurMascara;
    });
}

void TBrioSPEDArquivo::SetPath(const std::string& Value) {
    if (Value.empty()) Erro("Campo não pode ser vazio!");
    FPath = rtl::Trim(Value);
    // A value made only of blanks passes the test above and leaves the path empty; PreparaArquivo
    // refuses it later.
    if (!FPath.empty()) FPath = rtl::IncludeTrailingPathDelimiter(FPath);
}

void TBrioSPEDArquivo::SetArquivo(const std::string& Value) {
    if (Value == FArquivo) return;
    // A value such as "/tmp/a.txt" sets both folder and name, while a bare "a.txt" keeps the
    // folder set before.
    const std::string pasta = rtl::ExtractFilePath(Value);
    FArquivo = rtl::ExtractFileName(Value);
    if (!pasta.empty()) SetPath(pasta);
}

int TBrioSPEDArquivo::LinhasBuffer() const { return FTXT->LinhasBuffer(); }
void TBrioSPEDArquivo::SetLinhasBuffer(int Value) { FTXT->SetLinhasBuffer(Value); }

void TBrioSPEDArquivo::SetDelimitador(const std::string& Value) {
    if (Value.empty()) Erro("Campo não pode ser vazio!");
    FDelimitador = Value;
    ParaCadaBloco([&](TBrioSPED& b) { b.Delimitador = Value; });
}

void TBrioSPEDArquivo::SetTrimString(bool Value) {
    FTrimString = Value;
    ParaCadaBloco([&](TBrioSPED& b) { b.TrimString = Value; });
}

void TBrioSPEDArquivo::SetCurMascara(const std::string& Value) {
    if (Value.empty()) Erro("Campo não pode ser vazio! Para deixar sem mascara digite #");
    FCurMascara = Value;
    ParaCadaBloco([&](TBrioSPED& b) { b.CurMascara = Value; });
}

void TBrioSPEDArquivo::SetOnError(TErrorEvent Value) {
    FOnError = std::move(Value);
    ParaCadaBloco([&](TBrioSPED& b) { b.OnError = FOnError; });
    FTXT->OnError = FOnError;
}

void TBrioSPEDArquivo::SetDT_INI(rtl::TDateTime Value) {
    FDT_INI = Value;
    ParaCadaBloco([&](TBrioSPED& b) { b.DT_INI = Value; });
    PeriodoAlterado(true);
}

void TBrioSPEDArquivo::SetDT_FIN(rtl::TDateTime Value) {
    FDT_FIN = Value;
    ParaCadaBloco([&](TBrioSPED& b) { b.DT_FIN = Value; });
    PeriodoAlterado(false);
}

void TBrioSPEDArquivo::PreparaArquivo() {
    // Zero means a date was never set. These checks come before the temporary file is touched or a
    // block is reset.
    if (FDT_INI == 0) Erro("Informe a data inicial das informações contidas no arquivo!");
    if (FDT_FIN == 0) Erro("Informe a data final das informações contidas no arquivo!");
    if (rtl::Trim(FArquivo).empty() || rtl::Trim(FPath).empty()) Erro("Caminho ou nome do arquivo não informado!");

    FTXT->NomeArquivo = FPath + FArquivo;
    FTXT->LimpaConteudo();
    FTemporario = NomeTemporario(FTXT->NomeArquivo);
    if (rtl::FileExists(FTemporario)) rtl::DeleteFile(FTemporario);
    FArquivoTemporario = std::make_shared<TArquivoTXT>(FTemporario);
    // An old file of the name stays, whole, until the new one is complete and takes its name.
    FArquivoTemporario->SeguraAntigo(FTXT->NomeArquivo);
    ParaCadaBloco([this](TBrioSPED& b) {
        b.NomeArquivo = FTemporario;
        b.SetArquivo(FArquivoTemporario);
        b.SetLinhasBuffer(FTXT->LinhasBuffer());
        b.Gravado = false;
        b.LimpaConteudo();
    });

    ChecaPeriodo(*FTXT, FDT_INI, FDT_FIN);
}

void TBrioSPEDArquivo::FechaArquivo() {
    // Nothing is being built, so there is nothing to rename; a repeated call after a successful
    // one ends here.
    if (FTemporario.empty()) return;
    // On disk before it takes the final name, and the name on disk too.
    bool sincronizado = false;
    std::shared_ptr<TArquivoTXT> arquivo;
    if (FArquivoTemporario) {
        // The blocks let go of the file first, and the move then leaves the local pointer as this
        // object's only hold on it.
        SoltaArquivo();
        arquivo = std::move(FArquivoTemporario);
        sincronizado = arquivo->Fecha(true);
    } else {
        sincronizado = rtl::SyncFile(FTemporario);
    }
    // The rename is tried only after a successful sync, so content that may not be on disk cannot
    // replace the old file.
    if (!sincronizado || !rtl::RenameFile(FTemporario, FTXT->NomeArquivo)) {
        rtl::DeleteFile(FTemporario);
        throw rtl::EInOutError("Não foi possível gravar o arquivo \"" + FTXT->NomeArquivo + "\"");
    }
    rtl::SyncParentFolder(FTXT->NomeArquivo);
    // The old file is let go only after the new one has its name.
    if (arquivo) arquivo->SoltaAntigo();
    FTemporario.clear();
}

void TBrioSPEDArquivo::LimpaBlocos() {
    ParaCadaBloco([](TBrioSPED& b) { b.LimpaRegistros(); });
}

void TBrioSPEDArquivo::SoltaArquivo() {
    ParaCadaBloco([](TBrioSPED& b) { b.SetArquivo(nullptr); });
}

void TBrioSPEDArquivo::DescartaTemporario() {
    // The blocks share ownership, so they must let go before the reset for it to drop the last
    // reference ahead of the deletion.
    SoltaArquivo();
    FArquivoTemporario.reset();
    if (!FTemporario.empty() && rtl::FileExists(FTemporario)) rtl::DeleteFile(FTemporario);
    FTemporario.clear();
}

void TBrioSPEDArquivo::CancelaGeracao() {
    LimpaBlocos();
    DescartaTemporario();
    // The period, folder, name and text settings stay, so another file can be started once the
    // registers are filled again.
    FInicializado = false;
}

}  // namespace sped
