#pragma once
// The device the printer drivers and the scale talk through: a serial port (termios), a TCP
// connection or a file, behind one set of settings and reads with time-outs.
//
// Port names:
//   "COM1".."COM64"   serial port; the device node comes from the port map (default /dev/ttyS<n-1>)
//   "LPT1".."LPT9"    parallel port, written as a file (default /dev/lp<n-1>)
//   "/dev/lp*", "/dev/usb/lp*"   parallel port named by its node
//   any other "/dev/..." node   serial port named by its node (ttyS, ttyUSB, pts, serial/by-id)
//   "TCP:host:port"   TCP connection
//   "FILE:path", or a path with a folder or an extension ("/tmp/x.prn", "saida.txt")   file, appended to
//   "USB", "DLL"      the port of a maker's library: the library opens it, the device does no I/O
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace rtl {
class TStringList;
}

namespace device {

enum class TBrioSerialParity { pNone, pOdd, pEven, pMark, pSpace };
enum class TBrioSerialStop { s1, s1eMeio, s2 };
enum class TBrioHandShake { hsNenhum, hsXON_XOFF, hsRTS_CTS, hsDTR_DSR };
enum class TBrioDeviceType { dtNenhum, dtSerial, dtParalela, dtTCP, dtArquivo, dtDLL };

// Any failure of the device: bad port, open, write, settings.
class EBrioDeviceErro : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};
// A read or write that did not complete within its time.
class EBrioDeviceTimeOut : public EBrioDeviceErro {
public:
    using EBrioDeviceErro::EBrioDeviceErro;
};

// The open channel of a device (serial port, socket or file), with the serial operations the
// protocols use. Reads raise EBrioDeviceTimeOut when nothing (or not enough) arrives in time.
// On a pseudo-terminal, whose modem lines do not exist, CTS and DSR read as on (a printer on
// line) unless a simulated printer set them (TBrioDevice::DefinirLinhasModem).
class TBlockSerial {
public:
    TBlockSerial() = default;
    ~TBlockSerial();
    TBlockSerial(const TBlockSerial&) = delete;
    TBlockSerial& operator=(const TBlockSerial&) = delete;

    bool Ativo() const { return FHandle >= 0; }
    int Handle() const { return FHandle; }

    void Purge();                         // drops what waits to be read and, on a line, to be sent
    void SendByte(uint8_t b);
    void SendString(const std::string& bytes);
    uint8_t RecvByte(int timeOutMs);
    std::string RecvPacket(int timeOutMs);  // what arrives within the time (at least one byte)
    std::string RecvBufferStr(int count, int timeOutMs);  // exactly `count` bytes
    std::string RecvTerminated(int timeOutMs, const std::string& terminador);  // terminator included
    int WaitingData() const;              // bytes ready to be read now
    int WaitingDataEx() const { return WaitingData(); }

    bool DTR() const { return FDTR; }
    void SetDTR(bool on);
    bool RTS() const { return FRTS; }
    void SetRTS(bool on);
    bool CTS() const;
    bool DSR() const;

    // Longest wait for a write to go out, in milliseconds.
    int DeadlockTimeout() const { return FDeadlockTimeout; }
    void SetDeadlockTimeout(int ms) { FDeadlockTimeout = ms; }

private:
    friend class TBrioDevice;
    void Attach(int handle, TBrioDeviceType kind, std::string porta, std::string node = {});
    void Close();
    bool WaitReadable(int timeOutMs) const;
    bool ModemLine(int line) const;
    void SetModemLine(int line, bool on);
    [[noreturn]] void RaiseTimeOut(const std::string& what) const;
    void CheckOpen() const;

    int FHandle = -1;
    TBrioDeviceType FKind = TBrioDeviceType::dtNenhum;
    bool FPseudoTerminal = false;  // a serial handle on a pseudo-terminal (seen when attached)
    bool FDTR = true;
    bool FRTS = true;
    int FDeadlockTimeout = 30000;
    std::string FPorta;
    std::string FNode;
};

// The modem lines of a serial node that has none (a pseudo-terminal): CTS and DSR as a simulated
// printer sets them (on by default), DTR and RTS as the program last set them.
struct TBrioLinhasModem {
    bool CTS = true;
    bool DSR = true;
    bool DTR = true;
    bool RTS = true;
};

class TBrioDevice {
public:
    TBrioDevice();
    ~TBrioDevice();
    TBrioDevice(const TBrioDevice&) = delete;
    TBrioDevice& operator=(const TBrioDevice&) = delete;

    // Plain data of the owner: its name and tag (the non-fiscal printer numbers its files by it).
    std::string Name = "BrioDevice";
    int Tag = 0;

    // Settings. Changing the port closes an open device; the line settings apply at once to an
    // open serial port. Invalid values raise EBrioDeviceErro and keep the old value.
    const std::string& Porta() const { return FPorta; }
    void SetPorta(const std::string& porta);
    int Baud() const { return FBaud; }
    void SetBaud(int baud);
    int Data() const { return FData; }
    void SetData(int bits);
    TBrioSerialParity Parity() const { return FParity; }
    void SetParity(TBrioSerialParity parity);
    TBrioSerialStop Stop() const { return FStop; }
    void SetStop(TBrioSerialStop stop);
    // hsRTS_CTS turns HardFlow on, hsXON_XOFF SoftFlow; the others turn both off.
    TBrioHandShake HandShake() const { return FHandShake; }
    void SetHandShake(TBrioHandShake hs);
    bool HardFlow() const { return FHardFlow; }
    void SetHardFlow(bool on);
    bool SoftFlow() const { return FSoftFlow; }
    void SetSoftFlow(bool on);
    int TimeOut() const { return FTimeOut; }  // seconds, default 3
    void SetTimeOut(int seconds);
    bool ProcessMessages() const { return FProcessMessages; }  // waits should let the window system run
    void SetProcessMessages(bool on) { FProcessMessages = on; }

    // 9600 baud, 8 data bits, no parity, 1 stop bit, no hand-shake or flow control.
    void SetDefaultValues();
    // The line settings as one text, e.g. "BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE=RTS/CTS
    // HARDFLOW"; SetParamsString reads the same form back (unknown words raise).
    std::string ParamsString() const;
    void SetParamsString(const std::string& params);
    // Text of the settings for the log.
    std::string DeviceToString() const;

    // Kind of the current port (dtNenhum for an empty or unknown name).
    TBrioDeviceType DeviceType() const;
    bool IsSerialPort() const { return DeviceType() == TBrioDeviceType::dtSerial; }
    bool IsParallelPort() const { return DeviceType() == TBrioDeviceType::dtParalela; }
    bool IsTCPPort() const { return DeviceType() == TBrioDeviceType::dtTCP; }
    bool IsFilePort() const { return DeviceType() == TBrioDeviceType::dtArquivo; }
    bool IsDLLPort() const { return DeviceType() == TBrioDeviceType::dtDLL; }

    // Opens the port (EBrioDeviceErro with the reason when it cannot); nothing when open.
    void Ativar();
    void Desativar();
    bool Ativo() const { return FAtivo; }
    void SetAtivo(bool on) { on ? Ativar() : Desativar(); }

    // Writes all bytes (EBrioDeviceErro on failure, EBrioDeviceTimeOut after DeadlockTimeout).
    void EnviaString(const std::string& bytes);
    void EnviaByte(uint8_t b);
    // Reads within `timeOutMs` (0: TimeOut seconds): with `numBytes` > 0 exactly that many bytes,
    // with a terminator up to and including it, else whatever arrives (at least one byte).
    // EBrioDeviceTimeOut when it does not come in time.
    std::string LeString(int timeOutMs = 0, int numBytes = 0, const std::string& terminador = {});
    uint8_t LeByte(int timeOutMs = 0);
    // True when the printer signals ready within lTimeOut seconds (at least 1): CTS with RTS/CTS,
    // DSR with DTR/DSR, at once otherwise; false on a closed serial port; true for other ports.
    bool EmLinha(int lTimeOut = 1);
    // Drops what waits in the buffers (EBrioDeviceErro when closed).
    void Limpar();

    // The open channel (raises on use while closed).
    TBlockSerial& Serial() { return FSerial; }

    // "COM1".."COM<ultimaPorta>" whose node exists, in ascending order.
    static std::vector<std::string> AcharPortasSeriais(int ultimaPorta = 64);
    static void AcharPortasSeriais(rtl::TStringList& lista, int ultimaPorta = 64);  // clears, then fills

    // Port map, process-wide: COMn and LPTn to device nodes. Explicit entries win over the default
    // rule; LimparMapaPortas drops the entries and, with usarPadrao false, the default rule too
    // (then an unmapped name does not exist).
    static void MapearPorta(const std::string& nome, const std::string& caminho);
    static void LimparMapaPortas(bool usarPadrao = true);
    // Reads "COM1=/dev/ttyUSB0" lines of an INI section; "PADRAO=0" turns the default rule off.
    static void LerMapaPortas(const std::string& arquivoIni, const std::string& secao = "PORTAS");
    // The node of a COMn/LPTn name, empty when it maps to nothing; other names unchanged.
    static std::string CaminhoDaPorta(const std::string& nome);

    // Lines of nodes without modem lines (pseudo-terminals), process-wide; real ports ignore them.
    static void DefinirLinhasModem(const std::string& node, bool cts, bool dsr);
    static TBrioLinhasModem LinhasModem(const std::string& node);
    static void RemoverLinhasModem(const std::string& node);

private:
    void ApplyLineSettings();
    void OpenSerial(const std::string& node);
    void OpenTCP(const std::string& target);
    void OpenFile(const std::string& path);
    int TimeOutMs(int timeOutMs) const;

    std::string FPorta = "COM1";
    int FBaud = 9600;
    int FData = 8;
    TBrioSerialParity FParity = TBrioSerialParity::pNone;
    TBrioSerialStop FStop = TBrioSerialStop::s1;
    TBrioHandShake FHandShake = TBrioHandShake::hsNenhum;
    bool FHardFlow = false;
    bool FSoftFlow = false;
    int FTimeOut = 3;
    bool FProcessMessages = true;
    bool FAtivo = false;
    TBlockSerial FSerial;
};

}  // namespace device
