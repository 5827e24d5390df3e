/* The 16-bit Windows API subset that the module and its hosts call:
 * KERNEL (memory, files, modules, resources, procedure instances, flags),
 * USER (headless windows, dialogs, message boxes) and COMMDLG (the Save
 * dialog).  Names, constants and behaviour follow the 16-bit platform;
 * widths follow it too (UINT, WPARAM and handles are 16 bits).
 *
 * Pointers: a plain C pointer (LPSTR, void *) is this platform's native
 * pointer.  Where a 16-bit record or a message parameter holds a 32-bit
 * far address (a pointer field of the host's parameter block, an LPARAM,
 * a procedure instance), the value is a FARPTR: selector in the high word,
 * offset in the low word, issued and resolved by the selector table. */
#ifndef WIN16_WINDOWS_H
#define WIN16_WINDOWS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WIN16_API __attribute__((visibility("default")))

/* ---- Basic types ------------------------------------------------------ */
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint16_t UINT;
typedef int16_t BOOL;
typedef int32_t LONG;
typedef uint16_t WPARAM;
typedef int32_t LPARAM;
typedef int32_t LRESULT;
typedef char *LPSTR;
typedef const char *LPCSTR;

typedef uint16_t HANDLE;
typedef HANDLE HGLOBAL;
typedef HANDLE HINSTANCE;
typedef HANDLE HMODULE;
typedef HANDLE HWND;
typedef HANDLE HRSRC;
typedef HANDLE HMENU;
typedef int16_t HFILE;

typedef uint32_t FARPTR; /* selector:offset */
typedef FARPTR FARPROC;  /* far address of a registered procedure */
typedef void (*NATIVEPROC)(void);

#define TRUE 1
#define FALSE 0

#define MAKELONG(lo, hi) ((LONG)(((DWORD)(WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define LOWORD(l) ((WORD)((DWORD)(l)&0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define SELECTOROF(fp) ((WORD)((DWORD)(fp) >> 16))
#define OFFSETOF(fp) ((WORD)((DWORD)(fp)&0xFFFF))
#define MAKEFARPTR(sel, off) ((FARPTR)(((DWORD)(WORD)(sel) << 16) | (WORD)(off)))

/* A resource name or type given by number instead of by text. */
#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)(WORD)(i))
#define IS_INTRESOURCE(p) (((uintptr_t)(p) >> 16) == 0)

/* ---- Far addresses ----------------------------------------------------- */
/* MapNativeToFar: gives a block of native memory a selector; the far address
 * of its first byte is returned (offset 0).  size is the segment limit + 1.
 * Returns 0 when the selector table is full. */
WIN16_API FARPTR MapNativeToFar(void *base, DWORD size);
/* UnmapFar: releases the selector of a far address made by MapNativeToFar. */
WIN16_API void UnmapFar(FARPTR address);
/* MapFarToNative: the native address of size bytes at a far address.  An
 * unknown selector or a range past the segment's limit is a fatal error. */
WIN16_API void *MapFarToNative(FARPTR address, DWORD size);
/* RegisterNativeProc: gives a native procedure a far address.  signature,
 * when not null, is checked by ResolveFarProc (see far.h for typed use). */
WIN16_API FARPROC RegisterNativeProc(NATIVEPROC proc, const char *signature);
WIN16_API void UnregisterFarProc(FARPROC proc);
/* ResolveFarProc: the native procedure behind a far address; an unknown
 * address or a different recorded signature is a fatal error. */
WIN16_API NATIVEPROC ResolveFarProc(FARPROC proc, const char *signature);

/* FatalAppExit: shows the message on standard error and ends the process. */
WIN16_API void FatalAppExit(UINT action, LPCSTR message) __attribute__((noreturn));

/* ---- Global memory ----------------------------------------------------- */
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

/* GlobalAlloc: allocates a block of size bytes; returns 0 when it cannot. */
WIN16_API HGLOBAL GlobalAlloc(UINT flags, DWORD size);
/* GlobalLock: locks a block and returns its address; null for a bad handle. */
WIN16_API void *GlobalLock(HGLOBAL handle);
/* GlobalUnlock: drops one lock; TRUE while the block is still locked. */
WIN16_API BOOL GlobalUnlock(HGLOBAL handle);
/* GlobalFree: frees a block; returns 0 on success, the handle on failure. */
WIN16_API HGLOBAL GlobalFree(HGLOBAL handle);
/* GlobalSize: the block's size in bytes; 0 for a bad handle. */
WIN16_API DWORD GlobalSize(HGLOBAL handle);
/* hmemcpy: copies count bytes; the ranges must not overlap. */
WIN16_API void hmemcpy(void *destination, const void *source, LONG count);
/* UnlockSegment: unlocks a data segment (-1: the caller's); no effect here. */
WIN16_API void UnlockSegment(UINT segment);

/* ---- Files ------------------------------------------------------------- */
#define HFILE_ERROR ((HFILE)-1)
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_CREATE 0x1000
#define OF_EXIST 0x4000
#define OFS_MAXPATHNAME 4096

typedef struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    UINT nErrCode;
    BYTE reserved[4];
    char szPathName[OFS_MAXPATHNAME];
} OFSTRUCT;

/* OpenFile: OF_CREATE | OF_WRITE creates or truncates a file for writing;
 * OF_EXIST tests that a file exists (opens and closes it); OF_READ opens it
 * for reading.  Returns HFILE_ERROR on failure, with nErrCode set. */
WIN16_API HFILE OpenFile(LPCSTR path, OFSTRUCT *info, UINT mode);
/* OpenTempFileBeside: creates a new file with a unique name in the directory
 * of target (never an existing file) and opens it for writing; its path goes
 * to pathOut (size bytes).  A symbolic link is followed: the file is made
 * beside the file the link names.  The name is ".NAME.ham4q-XXXXXX" with
 * NAME the target's name, shortened to fit the file system's name limit.
 * The file is locked while its writer lives; files of this pattern whose
 * writer has gone are removed, and no other file.  What is at the target now is recorded (a replaced
 * file's permissions and owner are given to the new one).  A target that
 * exists but is no regular file is refused.  Returns HFILE_ERROR when it
 * cannot. */
WIN16_API HFILE OpenTempFileBeside(LPCSTR target, LPSTR pathOut, UINT size);
/* ReplaceWithTempFile: with a target, puts a closed file made by
 * OpenTempFileBeside for that target in its place: it replaces only the
 * file that was there when the temporary file was made, or, when there was
 * none, creates the target without replacing one that appeared since; the
 * directory is locked from that check to the rename.  The directory is
 * flushed after.  With target NULL the temporary file is
 * removed.  Returns 0, or HFILE_ERROR; the temporary file is gone either
 * way. */
WIN16_API HFILE ReplaceWithTempFile(LPCSTR tempPath, LPCSTR target);
/* _lwrite: writes count bytes; returns the count written or HFILE_ERROR.
 * The bytes written to a file are gathered into pieces of 64 KB and given
 * to the system when a piece is full and before the file is read, flushed
 * or closed, so a failure of the system's write is returned by a later
 * _lwrite, _lread, _lcommit or _lclose of the file (only once by _lclose);
 * from then on every _lwrite and _lcommit of that file fails. */
WIN16_API UINT _lwrite(HFILE file, const void *buffer, UINT count);
/* _lread: reads up to count bytes; returns the count read or HFILE_ERROR. */
WIN16_API UINT _lread(HFILE file, void *buffer, UINT count);
/* _llseek: moves the file's position to offset from the start (origin 0),
 * the present position (1) or the end (2), after giving the system what was
 * written; returns the new position or HFILE_ERROR. */
WIN16_API LONG _llseek(HFILE file, LONG offset, int origin);
/* _lcommit: gives the system every byte written and flushes the file's
 * data to the disk; 0, or HFILE_ERROR. */
WIN16_API HFILE _lcommit(HFILE file);
/* _lclose: gives the system every byte written and closes the file; 0, or
 * HFILE_ERROR.  The handle is gone either way. */
WIN16_API HFILE _lclose(HFILE file);

/* ---- Profile (the settings of the user's initialisation file) ---------- */
/* The profile lives in the process.  An entry [app] key that was not
 * written is read from the environment variable APP_KEY (both names in
 * upper case, any character but a letter or digit as '_'), so
 * [HAM4Q] Threads comes from HAM4Q_THREADS.  Names are compared without
 * regard to case.
 * GetProfileInt: the entry's leading decimal digits (after blanks) as a
 * number, at most 65535; 0 when it does not start with a digit; defaultValue
 * when there is no entry or app or key is NULL. */
WIN16_API UINT GetProfileInt(LPCSTR app, LPCSTR key, int defaultValue);
/* GetProfileString: copies the entry, or defaultValue when there is none,
 * into buffer (at most size - 1 characters and a NUL); returns the number
 * of characters copied. */
WIN16_API int GetProfileString(LPCSTR app, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size);
/* WriteProfileString: sets the entry for this process (and the processes
 * forks after); value NULL removes what was written, so the
 * environment answers again.  FALSE when app or key is NULL. */
WIN16_API BOOL WriteProfileString(LPCSTR app, LPCSTR key, LPCSTR value);

/* ---- Processor flags, procedure instances ------------------------------ */
#define WF_PMODE 0x0001
#define WF_CPU286 0x0002
#define WF_CPU386 0x0004
#define WF_CPU486 0x0008
#define WF_STANDARD 0x0010
#define WF_ENHANCED 0x0020

/* GetWinFlags: processor and mode flags (by default a 386 in enhanced mode;
 * SetWinFlags, for hosts and tests, changes the answer). */
WIN16_API DWORD GetWinFlags(void);
WIN16_API void SetWinFlags(DWORD flags);

/* MakeProcInstance: a procedure instance (a far address) for a procedure of
 * a module instance; FreeProcInstance releases it. */
WIN16_API FARPROC MakeProcInstance(NATIVEPROC proc, HINSTANCE instance);
WIN16_API void FreeProcInstance(FARPROC proc);

/* ---- Modules and resources -------------------------------------------- */
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_VERSION MAKEINTRESOURCE(16)

/* LoadLibrary: loads a module file and runs its initialisation procedure;
 * returns its instance handle, or an error code below 32. */
WIN16_API HINSTANCE LoadLibrary(LPCSTR path);
/* FreeLibrary: calls the module's WEP and unloads it. */
WIN16_API void FreeLibrary(HINSTANCE instance);
/* GetProcAddress: an exported procedure by name, or by ordinal given as
 * MAKEINTRESOURCE(ordinal); 0 when the module has no such export. */
WIN16_API FARPROC GetProcAddress(HINSTANCE instance, LPCSTR name);
WIN16_API int GetModuleFileName(HINSTANCE instance, LPSTR buffer, int size);

WIN16_API HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type);
WIN16_API HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource);
WIN16_API void *LockResource(HGLOBAL resource);
WIN16_API BOOL FreeResource(HGLOBAL resource);
WIN16_API DWORD SizeofResource(HINSTANCE instance, HRSRC resource);
/* LoadString: copies string id into buffer (at most size - 1 characters and
 * a NUL); returns the number of characters copied, 0 when there is none. */
WIN16_API int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size);

/* ---- Strings ----------------------------------------------------------- */
WIN16_API LPSTR lstrcpy(LPSTR destination, LPCSTR source);
WIN16_API LPSTR lstrcat(LPSTR destination, LPCSTR source);
WIN16_API int lstrlen(LPCSTR text);
WIN16_API LPSTR AnsiUpper(LPSTR text);
WIN16_API LPSTR AnsiLower(LPSTR text);
/* wvsprintf: formats into output with arguments from an array: "%s" takes
 * a const char *, "%d"/"%u"/"%x" an int, "%%" a percent sign.  The caller's
 * buffer must hold the whole text; returns its length. */
WIN16_API int wvsprintf(LPSTR output, LPCSTR format, const void *arguments);

/* ---- USER: windows ----------------------------------------------------- */
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_OVERLAPPEDWINDOW 0x00CF0000L

#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L

#define SS_LEFT 0x00L
#define SS_CENTER 0x01L
#define SS_NOPREFIX 0x80L
#define ES_AUTOHSCROLL 0x0080L
#define ES_OEMCONVERT 0x0400L
#define BS_PUSHBUTTON 0x00L
#define BS_DEFPUSHBUTTON 0x01L
#define BS_CHECKBOX 0x02L
#define BS_AUTOCHECKBOX 0x03L
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_HASSTRINGS 0x0040L
#define LBS_DISABLENOSCROLL 0x1000L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L

typedef struct RECT {
    int16_t left, top, right, bottom;
} RECT;
typedef struct POINT {
    int16_t x, y;
} POINT;

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SW_HIDE 0
#define SW_SHOW 5

/* CreateWindow: a headless window of a class ("BUTTON", "EDIT", "STATIC",
 * "LISTBOX", "COMBOBOX" or any other name for a plain window).  For a
 * top-level window the parent argument is its owner. */
WIN16_API HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                            HWND parent, HMENU menu, HINSTANCE instance, void *param);
WIN16_API BOOL DestroyWindow(HWND window);
WIN16_API BOOL IsWindow(HWND window);
WIN16_API HWND GetDesktopWindow(void);
WIN16_API HWND GetParent(HWND window);
WIN16_API void GetWindowRect(HWND window, RECT *rect);
WIN16_API void GetClientRect(HWND window, RECT *rect);
WIN16_API void ClientToScreen(HWND window, POINT *point);
WIN16_API BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
WIN16_API BOOL ShowWindow(HWND window, int command);
WIN16_API BOOL IsWindowVisible(HWND window);
WIN16_API int GetSystemMetrics(int index);
WIN16_API void SetWindowText(HWND window, LPCSTR text);
WIN16_API int GetWindowText(HWND window, LPSTR buffer, int size);
WIN16_API HWND SetFocus(HWND window);
WIN16_API HWND GetFocus(void);

/* ---- USER: messages ---------------------------------------------------- */
#define WM_CLOSE 0x0010
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_KEYDOWN 0x0100
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_LBUTTONDOWN 0x0201
#define WM_USER 0x0400

#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B

#define BM_GETCHECK (WM_USER + 0)
#define BM_SETCHECK (WM_USER + 1)
#define BN_CLICKED 0

#define EM_GETSEL (WM_USER + 0)
#define EM_SETSEL (WM_USER + 1)
#define EN_CHANGE 0x0300

#define LB_ADDSTRING (WM_USER + 1)
#define LB_INSERTSTRING (WM_USER + 2)
#define LB_DELETESTRING (WM_USER + 3)
#define LB_RESETCONTENT (WM_USER + 5)
#define LB_SETCURSEL (WM_USER + 7)
#define LB_GETCURSEL (WM_USER + 9)
#define LB_GETTEXT (WM_USER + 10)
#define LB_GETTEXTLEN (WM_USER + 11)
#define LB_GETCOUNT (WM_USER + 12)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LB_ERR (-1)

#define CB_ADDSTRING (WM_USER + 3)
#define CB_DELETESTRING (WM_USER + 4)
#define CB_GETCOUNT (WM_USER + 6)
#define CB_GETCURSEL (WM_USER + 7)
#define CB_GETLBTEXT (WM_USER + 8)
#define CB_GETLBTEXTLEN (WM_USER + 9)
#define CB_INSERTSTRING (WM_USER + 10)
#define CB_RESETCONTENT (WM_USER + 11)
#define CB_SETCURSEL (WM_USER + 14)
#define CBN_SELCHANGE 1
#define CB_ERR (-1)

/* SendMessage: delivers a message at once and returns the answer.  For
 * WM_SETTEXT, WM_GETTEXT, LB_/CB_ADDSTRING and LB_/CB_GETTEXT the LPARAM is
 * the FARPTR of the text. */
WIN16_API LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/* PostMessage: queues a message for the modal loop that owns the window. */
WIN16_API BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/* ---- USER: dialogs ------------------------------------------------------ */
typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

/* DialogBox: runs a modal dialog from a dialog template resource, with the
 * dialog procedure dialogProc (a FARPROC from MakeProcInstance); returns
 * the value given to EndDialog, or -1 when the dialog cannot be made. */
WIN16_API int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc);
WIN16_API void EndDialog(HWND dialog, int result);
WIN16_API HWND GetDlgItem(HWND dialog, int id);
WIN16_API int GetDlgCtrlID(HWND control);
WIN16_API void SetDlgItemText(HWND dialog, int id, LPCSTR text);
WIN16_API int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
WIN16_API LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

/* ---- USER: message boxes ----------------------------------------------- */
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_TYPEMASK 0x000F
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x00F0
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_DEFMASK 0x0F00

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

/* MessageBox: shows a modal box through the installed UI backend and
 * returns the ID of the button chosen. */
WIN16_API int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);

/* ---- COMMDLG ------------------------------------------------------------ */
#define OFN_READONLY 0x00000001L
#define OFN_OVERWRITEPROMPT 0x00000002L
#define OFN_HIDEREADONLY 0x00000004L
#define OFN_NOCHANGEDIR 0x00000008L
#define OFN_SHOWHELP 0x00000010L
#define OFN_ENABLEHOOK 0x00000020L
#define OFN_ENABLETEMPLATE 0x00000040L
#define OFN_PATHMUSTEXIST 0x00000800L
#define OFN_FILEMUSTEXIST 0x00001000L

/* Control ids of the common file dialog. */
#define chx1 0x0410    /* read-only check box (1040) */
#define pshHelp 0x040E /* Help button (1038) */
#define stc1 0x0440    /* current directory (1088) */
#define stc2 0x0441    /* type label (1089) */
#define stc3 0x0442    /* "File Name:" (1090) */
#define stc4 0x0443    /* "Drives:" (1091) */
#define lst1 0x0460    /* file list (1120) */
#define lst2 0x0461    /* directory list (1121) */
#define cmb1 0x0470    /* file types (1136) */
#define cmb2 0x0471    /* drives (1137) */
#define edt1 0x0480    /* file name (1152) */

/* The size that lStructSize must hold: that of the 16-bit record, whose
 * fields this one mirrors in order (its pointers are native here). */
#define OPENFILENAME_SIZE16 72

typedef UINT (*LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    UINT nFileOffset;
    UINT nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    FARPROC lpfnHook; /* a procedure instance of an LPOFNHOOKPROC */
    LPCSTR lpTemplateName;
} OPENFILENAME;

/* GetSaveFileName: runs the common Save dialog; TRUE with the chosen path
 * in lpstrFile, FALSE when the user cancelled or on an error. */
WIN16_API BOOL GetSaveFileName(OPENFILENAME *ofn);
/* CommDlgExtendedError: why the last common dialog call returned FALSE;
 * 0 when the user cancelled. */
WIN16_API DWORD CommDlgExtendedError(void);

#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHINSTANCE 0x0004
#define CDERR_FINDRESFAILURE 0x0006
#define CDERR_LOADRESFAILURE 0x0007
#define CDERR_MEMALLOCFAILURE 0x0009
#define CDERR_NOHOOK 0x000B
#define FNERR_BUFFERTOOSMALL 0x3003

#ifdef __cplusplus
}
#endif

#endif
