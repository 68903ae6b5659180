/*
 * Keeps the handlers for the write events of registers 0200, 0206, 0500, 0600 and 0990, three for
 * each. A getter reads the copy stored here, while a setter updates that copy and also the
 * matching field of the owner's block. Handlers should therefore be set through this class, so
 * that both places agree.
 */
#pragma once
// Write events of block 0 that a handler may bind on the component.
#include <string>

#include "sped/BrioTXTClass.h"

namespace sped {

// A forward declaration is enough, as only pointers to the class appear here. The .cpp needs the
// full type to call Bloco_0().
class TBrioSPEDFiscal;

class TEventsBloco_0 {
public:
    explicit TEventsBloco_0(TBrioSPEDFiscal* AOwner);
    // Copying is barred because two objects with the same owner would write to the same block
    // fields while each kept its own handlers.
    TEventsBloco_0(const TEventsBloco_0&) = delete;
    TEventsBloco_0& operator=(const TEventsBloco_0&) = delete;
    TBrioSPEDFiscal* Owner() const { return FOwner; }
    // A fixed text, the same for each instance, so it cannot tell the objects of two components
    // apart.
    std::string Name() const { return "EventsBloco_0"; }
    // Returns a reference to the stored handler, not a snapshot: it changes with the next set and
    // ends with this object. The other getters do likewise.
    const TWriteRegistroEvent& OnBeforeWriteRegistro0200() const { return FOnBeforeWriteRegistro0200; }
    // Taken by value so that the setter can move it into the field; a caller may pass a temporary
    // or keep its own copy.
    void SetOnBeforeWriteRegistro0200(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnBeforeWriteRegistro0206() const { return FOnBeforeWriteRegistro0206; }
    void SetOnBeforeWriteRegistro0206(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnBeforeWriteRegistro0500() const { return FOnBeforeWriteRegistro0500; }
    void SetOnBeforeWriteRegistro0500(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnBeforeWriteRegistro0600() const { return FOnBeforeWriteRegistro0600; }
    void SetOnBeforeWriteRegistro0600(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnBeforeWriteRegistro0990() const { return FOnBeforeWriteRegistro0990; }
    void SetOnBeforeWriteRegistro0990(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnWriteRegistro0200() const { return FOnWriteRegistro0200; }
    void SetOnWriteRegistro0200(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnWriteRegistro0206() const { return FOnWriteRegistro0206; }
    void SetOnWriteRegistro0206(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnWriteRegistro0500() const { return FOnWriteRegistro0500; }
    void SetOnWriteRegistro0500(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnWriteRegistro0600() const { return FOnWriteRegistro0600; }
    void SetOnWriteRegistro0600(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnWriteRegistro0990() const { return FOnWriteRegistro0990; }
    void SetOnWriteRegistro0990(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnAfterWriteRegistro0200() const { return FOnAfterWriteRegistro0200; }
    void SetOnAfterWriteRegistro0200(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnAfterWriteRegistro0206() const { return FOnAfterWriteRegistro0206; }
    void SetOnAfterWriteRegistro0206(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnAfterWriteRegistro0500() const { return FOnAfterWriteRegistro0500; }
    void SetOnAfterWriteRegistro0500(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnAfterWriteRegistro0600() const { return FOnAfterWriteRegistro0600; }
    void SetOnAfterWriteRegistro0600(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnAfterWriteRegistro0990() const { return FOnAfterWriteRegistro0990; }
    void SetOnAfterWriteRegistro0990(TWriteRegistroEvent Value);

private:
    // Not owned and never deleted here. It is set once in the constructor and must stay valid for
    // as long as setters are called, unless it is null.
    TBrioSPEDFiscal* FOwner;
    // This and the fields below start out as default-constructed events and are not sent to the
    // block until their setter runs.
    TWriteRegistroEvent FOnBeforeWriteRegistro0200;
    TWriteRegistroEvent FOnBeforeWriteRegistro0206;
    TWriteRegistroEvent FOnBeforeWriteRegistro0500;
    TWriteRegistroEvent FOnBeforeWriteRegistro0600;
    TWriteRegistroEvent FOnBeforeWriteRegistro0990;
    TWriteRegistroEvent FOnWriteRegistro0200;
    TWriteRegistroEvent FOnWriteRegistro0206;
    TWriteRegistroEvent FOnWriteRegistro0500;
    TWriteRegistroEvent FOnWriteRegistro0600;
    TWriteRegistroEvent FOnWriteRegistro0990;
    TWriteRegistroEvent FOnAfterWriteRegistro0200;
    TWriteRegistroEvent FOnAfterWriteRegistro0206;
    TWriteRegistroEvent FOnAfterWriteRegistro0500;
    TWriteRegistroEvent FOnAfterWriteRegistro0600;
    TWriteRegistroEvent FOnAfterWriteRegistro0990;
};

}  // namespace sped
