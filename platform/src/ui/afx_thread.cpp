// The framework's thread: a start that runs the object's InitInstance, Run
// and ExitInstance on the new thread, and lets no exception out of it.
#include <platform/window_manager.h>
#include <win/afxwin.h>
#include <win/kernel.h>

CWinThread::~CWinThread() {
  if (m_hThread) CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD createFlags, UINT stackSize, LPSECURITY_ATTRIBUTES security) {
  m_hThread = ::CreateThread(security, stackSize, &CWinThread::Start, this, createFlags, &m_nThreadID);
  return m_hThread != nullptr;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::ExitInstance() { return quitCode_; }

int CWinThread::Run() {
  quitCode_ = platform::runMessageLoop();
  return ExitInstance();
}

DWORD WINAPI CWinThread::Start(LPVOID self) {
  auto* thread = static_cast<CWinThread*>(self);
  int code = -1;
  try {
    code = thread->InitInstance() ? thread->Run() : thread->ExitInstance();
  } catch (...) {
    OutputDebugStringW(L"CWinThread: an exception ended the thread\n");
  }
  if (thread->m_bAutoDelete) delete thread;
  return static_cast<DWORD>(code);
}
