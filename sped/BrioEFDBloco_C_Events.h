/*
 * Holds the callbacks that code outside these classes can attach to block C: write events for
 * several records in TEventsBloco_C and one check event for C100 in TChecksBloco_C. A setter
 * replaces the stored handler and the matching getter returns a reference to it, so whoever writes
 * the block can fetch and call it. Neither class runs a handler itself. Both keep a plain pointer
 * to the TBrioSPEDFiscal they were created for.
 */
#pragma once
// Write events of block C that a handler may bind on the component.
#include <string>

#include "sped/BrioTXTClass.h"

namespace sped {

// A forward declaration is enough because only pointers to this class are used here, which avoids
// including its header.
class TBrioSPEDFiscal;

// Keeps one slot per record and moment: before, on and after writing. C460 is the exception, with
// an on-write slot only.
class TEventsBloco_C {
public:
    explicit TEventsBloco_C(TBrioSPEDFiscal* AOwner);
    // Deleting the copy operations also leaves the class without implicit moves, so an instance
    // stays where it was built and its handlers are not duplicated.
    TEventsBloco_C(const TEventsBloco_C&) = delete;
    TEventsBloco_C& operator=(const TEventsBloco_C&) = delete;
    TBrioSPEDFiscal* Owner() const { return FOwner; }
    std::string Name() const { return "EventsBloco_C"; }
    // The getters return a reference to the member itself, not a copy. It shows a handler bound
    // later and must not be used once this object is gone.
    const TWriteRegistroEvent& OnBeforeWriteRegistroC111() const { return FOnBeforeWriteRegistroC111; }
    void SetOnBeforeWriteRegistroC111(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnBeforeWriteRegistroC120() const { return FOnBeforeWriteRegistroC120; }
    void SetOnBeforeWriteRegistroC120(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnBeforeWriteRegistroC170() const { return FOnBeforeWriteRegistroC170; }
    void SetOnBeforeWriteRegistroC170(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnBeforeWriteRegistroC470() const { return FOnBeforeWriteRegistroC470; }
    void SetOnBeforeWriteRegistroC470(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnBeforeWriteRegistroC510() const { return FOnBeforeWriteRegistroC510; }
    void SetOnBeforeWriteRegistroC510(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnWriteRegistroC111() const { return FOnWriteRegistroC111; }
    void SetOnWriteRegistroC111(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnWriteRegistroC120() const { return FOnWriteRegistroC120; }
    void SetOnWriteRegistroC120(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnWriteRegistroC170() const { return FOnWriteRegistroC170; }
    void SetOnWriteRegistroC170(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnWriteRegistroC460() const { return FOnWriteRegistroC460; }
    void SetOnWriteRegistroC460(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnWriteRegistroC470() const { return FOnWriteRegistroC470; }
    void SetOnWriteRegistroC470(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnWriteRegistroC510() const { return FOnWriteRegistroC510; }
    void SetOnWriteRegistroC510(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnAfterWriteRegistroC111() const { return FOnAfterWriteRegistroC111; }
    void SetOnAfterWriteRegistroC111(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnAfterWriteRegistroC120() const { return FOnAfterWriteRegistroC120; }
    void SetOnAfterWriteRegistroC120(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnAfterWriteRegistroC170() const { return FOnAfterWriteRegistroC170; }
    void SetOnAfterWriteRegistroC170(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnAfterWriteRegistroC470() const { return FOnAfterWriteRegistroC470; }
    void SetOnAfterWriteRegistroC470(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnAfterWriteRegistroC510() const { return FOnAfterWriteRegistroC510; }
    void SetOnAfterWriteRegistroC510(TWriteRegistroEvent Value);

private:
    // This pointer is not owned and this class never deletes it. Code that goes through Owner()
    // needs the owner to be still alive.
    TBrioSPEDFiscal* FOwner;
    TWriteRegistroEvent FOnBeforeWriteRegistroC111;
    TWriteRegistroEvent FOnBeforeWriteRegistroC120;
    TWriteRegistroEvent FOnBeforeWriteRegistroC170;
    TWriteRegistroEvent FOnBeforeWriteRegistroC470;
    TWriteRegistroEvent FOnBeforeWriteRegistroC510;
    TWriteRegistroEvent FOnWriteRegistroC111;
    TWriteRegistroEvent FOnWriteRegistroC120;
    TWriteRegistroEvent FOnWriteRegistroC170;
    TWriteRegistroEvent FOnWriteRegistroC460;
    TWriteRegistroEvent FOnWriteRegistroC470;
    TWriteRegistroEvent FOnWriteRegistroC510;
    TWriteRegistroEvent FOnAfterWriteRegistroC111;
    TWriteRegistroEvent FOnAfterWriteRegistroC120;
    TWriteRegistroEvent FOnAfterWriteRegistroC170;
    TWriteRegistroEvent FOnAfterWriteRegistroC470;
    TWriteRegistroEvent FOnAfterWriteRegistroC510;
};

// Check of each C100 document before it is written.
class TChecksBloco_C {
public:
    // As in TEventsBloco_C, the owner is kept as a plain pointer and is not checked for null.
    explicit TChecksBloco_C(TBrioSPEDFiscal* AOwner) : FOwner(AOwner) {}
    TChecksBloco_C(const TChecksBloco_C&) = delete;
    TChecksBloco_C& operator=(const TChecksBloco_C&) = delete;
    TBrioSPEDFiscal* Owner() const { return FOwner; }
    std::string Name() const { return "ChecksBloco_C"; }
    const TCheckRegistroEvent& OnCheckRegistroC100() const { return FOnCheckRegistroC100; }
    // One check handler is held at a time, so binding a second one drops the first.
    void SetOnCheckRegistroC100(TCheckRegistroEvent Value) { FOnCheckRegistroC100 = std::move(Value); }

private:
    TBrioSPEDFiscal* FOwner;
    TCheckRegistroEvent FOnCheckRegistroC100;
};

}  // namespace sped
