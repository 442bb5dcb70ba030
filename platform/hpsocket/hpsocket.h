#pragma once
// The TCP agent and the thread pool the stream scoring client runs on.
//
// ITcpAgent is an asynchronous TCP client: Connect returns at once and every later change of a
// connection is reported to the agent's listener on the agent's own I/O thread:
//   OnPrepareConnect (on the caller's thread, before the connect is issued),
//   OnConnect and OnHandShake once the connection is established,
//   OnReceive for every piece of received data (one at a time, in stream order),
//   OnSend after a buffer handed to Send has been written completely,
//   OnClose exactly once for every connection id Connect handed out (a failed connect too),
//   OnShutdown when Stop has closed everything.
// A listener answers HR_OK or HR_IGNORE; HR_ERROR closes the connection once the event returns.
// No lock of the agent is held while a listener event runs, so a listener may call Send,
// Disconnect, IsConnected and GetConnectionExtra from inside an event.
#include <cstdint>

#include "platform/win/types.h"

using CONNID = ULONG_PTR;
using USHORT = std::uint16_t;

enum EnHandleResult { HR_OK = 0, HR_IGNORE = 1, HR_ERROR = 2 };

// Where a connection ended (first argument of OnClose after the ids).
enum EnSocketOperation { SO_UNKNOWN = 0, SO_ACCEPT = 1, SO_CONNECT = 2, SO_SEND = 3, SO_RECEIVE = 4, SO_CLOSE = 5 };

class ITcpAgent;

class ITcpAgentListener {
 public:
  virtual ~ITcpAgentListener() = default;
  virtual EnHandleResult OnHandShake(ITcpAgent* sender, CONNID connId) = 0;
  virtual EnHandleResult OnSend(ITcpAgent* sender, CONNID connId, const BYTE* data, int length) = 0;
  // Pull form of the receive event; this agent always delivers the data itself (below).
  virtual EnHandleResult OnReceive(ITcpAgent* sender, CONNID connId, int length) = 0;
  virtual EnHandleResult OnReceive(ITcpAgent* sender, CONNID connId, const BYTE* data, int length) = 0;
  virtual EnHandleResult OnClose(ITcpAgent* sender, CONNID connId, EnSocketOperation operation,
                                 int errorCode) = 0;
  virtual EnHandleResult OnShutdown(ITcpAgent* sender) = 0;
  virtual EnHandleResult OnPrepareConnect(ITcpAgent* sender, CONNID connId, int socket) = 0;
  virtual EnHandleResult OnConnect(ITcpAgent* sender, CONNID connId) = 0;
};

// A listener that ignores every event; derive and override what you need.
class CTcpAgentListener : public ITcpAgentListener {
 public:
  EnHandleResult OnHandShake(ITcpAgent*, CONNID) override { return HR_IGNORE; }
  EnHandleResult OnSend(ITcpAgent*, CONNID, const BYTE*, int) override { return HR_IGNORE; }
  EnHandleResult OnReceive(ITcpAgent*, CONNID, int) override { return HR_IGNORE; }
  EnHandleResult OnReceive(ITcpAgent*, CONNID, const BYTE*, int) override { return HR_IGNORE; }
  EnHandleResult OnClose(ITcpAgent*, CONNID, EnSocketOperation, int) override { return HR_IGNORE; }
  EnHandleResult OnShutdown(ITcpAgent*) override { return HR_IGNORE; }
  EnHandleResult OnPrepareConnect(ITcpAgent*, CONNID, int) override { return HR_IGNORE; }
  EnHandleResult OnConnect(ITcpAgent*, CONNID) override { return HR_IGNORE; }
};

class ITcpAgent {
 public:
  virtual ~ITcpAgent() = default;
  // Starts the I/O thread. Only asynchronous connects and no bind address are supported.
  // Starting a started agent returns TRUE and changes nothing.
  virtual BOOL Start(const char* bindAddress = nullptr, BOOL asyncConnect = TRUE) = 0;
  // Closes every connection (each gets its OnClose), then OnShutdown; waits for the I/O
  // thread. Refused (FALSE) when called from inside a listener event.
  virtual BOOL Stop() = 0;
  virtual BOOL HasStarted() = 0;
  // Resolves the host and issues the connect; returns at once. FALSE when the agent is not
  // started or the host cannot be resolved; otherwise the connection id is written before any
  // event of the connection can run, and the outcome comes as OnHandShake or OnClose.
  virtual BOOL Connect(const char* remoteHost, USHORT port, CONNID* connId = nullptr,
                       void* extra = nullptr, USHORT localPort = 0) = 0;
  // Queues a copy of buffer[offset, offset + length); sends of one connection go out in order.
  // FALSE when the connection is not established or is being closed.
  virtual BOOL Send(CONNID connId, const BYTE* buffer, int length, int offset = 0) = 0;
  // force: drop what is queued and close now; otherwise close once the queue is written.
  virtual BOOL Disconnect(CONNID connId, BOOL force = TRUE) = 0;
  virtual BOOL IsConnected(CONNID connId) = 0;
  // The extra pointer given to Connect; valid for every event of the connection up to and
  // including its OnClose.
  virtual BOOL GetConnectionExtra(CONNID connId, void** extra) = 0;
  // TCP_NODELAY for connections made after the call.
  virtual void SetNoDelay(BOOL noDelay) = 0;
};

VEK_EXPORT ITcpAgent* HP_Create_TcpAgent(ITcpAgentListener* listener);
VEK_EXPORT void HP_Destroy_TcpAgent(ITcpAgent* agent);

// Thread pool.
using Fn_TaskProc = void (*)(void* arg);

// What Submit does when the queue is full after waiting: only failing is offered.
enum EnRejectedPolicy { TRP_CALL_FAIL = 0 };

class IHPThreadPool {
 public:
  virtual ~IHPThreadPool() = default;
  // maxQueueSize 0: unbounded. stackSize is accepted for form; threads use the default stack.
  virtual BOOL Start(DWORD threadCount, DWORD maxQueueSize = 0, EnRejectedPolicy policy = TRP_CALL_FAIL,
                     DWORD stackSize = 0) = 0;
  // Queues fn(arg). With a full queue, waits up to maxWait ms for room (INFINITE: no limit).
  virtual BOOL Submit(Fn_TaskProc fn, void* arg, DWORD maxWait = INFINITE) = 0;
  // Lets the workers finish the queued tasks and waits up to maxWait ms for them to end.
  // FALSE when they did not end in time, or when called from one of the pool's own threads
  // (the stop is then requested and the threads end on their own).
  virtual BOOL Stop(DWORD maxWait = INFINITE) = 0;
  virtual BOOL HasStarted() = 0;
};

VEK_EXPORT IHPThreadPool* HP_Create_ThreadPool();
VEK_EXPORT void HP_Destroy_ThreadPool(IHPThreadPool* pool);
