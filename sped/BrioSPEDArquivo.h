#pragma once
// What the EFD ICMS/IPI and the EFD-Contribuições writers share: the file's folder and name,
// the line buffer, the text settings that every block of the file follows, the period, and the
// temporary file the blocks are written to until block 9 is complete.
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/SysUtils.h"
#include "sped/BrioTXTClass.h"

namespace sped {

class TBrioSPED;

class TBrioSPEDArquivo {
public:
    TBrioSPEDArquivo(const TBrioSPEDArquivo&) = delete;
    TBrioSPEDArquivo& operator=(const TBrioSPEDArquivo&) = delete;

    const std::string& Path() const { return FPath; }
    void SetPath(const std::string& Value);
    const std::string& Arquivo() const { return FArquivo; }
    void SetArquivo(const std::string& Value);
    int LinhasBuffer() const;
    void SetLinhasBuffer(int Value);
    const std::string& Delimitador() const { return FDelimitador; }
    void SetDelimitador(const std::string& Value);
    bool TrimString() const { return FTrimString; }
    void SetTrimString(bool Value);
    const std::string& CurMascara() const { return FCurMascara; }
    void SetCurMascara(const std::string& Value);
    const TErrorEvent& OnError() const { return FOnError; }
    void SetOnError(TErrorEvent Value);
    rtl::TDateTime DT_INI() const { return FDT_INI; }
    void SetDT_INI(rtl::TDateTime Value);
    rtl::TDateTime DT_FIN() const { return FDT_FIN; }
    void SetDT_FIN(rtl::TDateTime Value);

    // Drops the registers and the file being built.
    void CancelaGeracao();

protected:
    TBrioSPEDArquivo();
    virtual ~TBrioSPEDArquivo();

    // Every block of the file, in file order.
    virtual void ParaCadaBloco(const std::function<void(TBrioSPED&)>& Acao) const = 0;
    // The writer's own exception with this message.
    [[noreturn]] virtual void Erro(const std::string& Mensagem) const = 0;
    // After the start (`Inicio`) or the end of the period changed: the writer may copy it to its
    // opening register.
    virtual void PeriodoAlterado(bool Inicio) { (void)Inicio; }

    // The text settings given to every block; the writer calls it once its blocks exist.
    void AplicaConfiguracao();
    // The start of a file: period, folder and name checked, an old file of the name deleted, the
    // blocks pointed at the temporary file with empty contents, the period's checks reported.
    void PreparaArquivo();
    // The temporary file, complete, synced to disk and renamed into place.
    void FechaArquivo();
    void LimpaBlocos();
    void DescartaTemporario();
    // The blocks no longer hold the temporary file.
    void SoltaArquivo();

    std::unique_ptr<TBrioTXTClass> FTXT;
    std::string FPath;
    std::string FArquivo;
    std::string FDelimitador = "|";
    bool FTrimString = true;
    std::string FCurMascara = "#0.00";
    TErrorEvent FOnError;
    rtl::TDateTime FDT_INI = 0;
    rtl::TDateTime FDT_FIN = 0;
    bool FInicializado = false;
    // The file is built under this name and renamed when block 9 is complete.
    std::string FTemporario;
    // The temporary file, open for every block while the file is built.
    std::shared_ptr<TArquivoTXT> FArquivoTemporario;
};

}  // namespace sped
