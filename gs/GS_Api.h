// The Ghostscript API object (one interpreter instance with its logs, errors and events),
// its revision record, the worker thread, the display device and the page images.
//
// Getting the pages of a PDF (see GS_Converter.h for the converter):
//   for (int i = 0; i < conv.GSDisplay->PageCount(); ++i)
//       const QImage& page = conv.GSDisplay->GetPage(i)->Bitmap(); // Format_BGR888, top row first
// A page image stays owned by the display object until its next run or its destruction.
#pragma once

#include "gs/GS_Errors.h"
#include "gs/GS_ParameterTypes.h"
#include "gs/GS_Types.h"
#include "gs/GS_gdevdsp.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TGS_Api;
class TGS_Display;

// ---- Page images ----

// What the display device tells about the raster of the current page; the pixels stay
// Ghostscript's.
struct TGS_ImageData {
    int32_t ByteWidth = 0;
    void* Device = nullptr;
    uint32_t Format = 0;
    int32_t Height = 0;
    uchar* ImageData = nullptr;
    int32_t Raster = 0;
    int32_t Width = 0;

    void SetDataAndSize(int32_t AWidth, int32_t AHeight, int32_t ARaster, uint32_t AFormat,
                        uchar* PImage);
};

// Windows' BITMAPINFOHEADER: the bitmap description worked out from a raster format.
struct TBitmapInfoHeader {
    uint32_t biSize = 0;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(TBitmapInfoHeader) == 40);

// One rendered page as a bitmap of its own, top row first. Ghostscript's rasters of the
// program's own formats become 24-bit QImage::Format_BGR888 bitmaps.
class TGS_Image {
public:
    TGS_Image(TGS_Display* ADisplays, int32_t AWidth, int32_t AHeight, int32_t ARaster,
              uint32_t AFormat, const uchar* PImage);
    TGS_Image(TGS_Display* ADisplays, const TGS_ImageData& AData);
    virtual ~TGS_Image() = default;
    TGS_Image(const TGS_Image&) = delete;
    TGS_Image& operator=(const TGS_Image&) = delete;

    // The page as a QImage: Format_BGR888 for 24 bits, RGB32 for 32, Indexed8 for 8 and
    // (nibbles widened to bytes) 4, Mono for 1; no palette is set on the last three.
    const QImage& Bitmap() const { return FBitmap; }
    int Width() const { return FBitmap.width(); }
    int Height() const { return FBitmap.height(); }

    TGSDisplayFormat GS_Format() const { return FGS_Format; }
    int32_t GS_Raster() const { return FGS_Raster; }
    int32_t BitsPerPixel() const { return FBitsPerPixel; }
    const TBitmapInfoHeader& BmpInfoHeader() const { return FBmpInfoHeader; }
    TGS_Display* Display() const { return FDisplay; }

    // Single-pixel conversions of 16-bit native words into blue, green, red.
    static void Convert555(uint16_t word, uchar* bgr);
    static void Convert565(uint16_t word, uchar* bgr);

protected:
    // Converts one source row into bitmap row ARow; false when the format is not known.
    virtual bool ConvertRow(const uchar* ASource, int ARow);
    virtual int32_t BitsPerPixelOf(int32_t ABitCount) const;
    virtual QImage::Format PixelFormatOf(int32_t ABitsPerPixel) const;
    virtual void SetupHeader(int32_t AWidth, int32_t AHeight);
    virtual void LoadRaster(const uchar* PImage);

private:
    QImage FBitmap;
    TGS_Display* FDisplay = nullptr;
    TBitmapInfoHeader FBmpInfoHeader;
    int32_t FBitsPerPixel = 0;
    void* FGS_Device = nullptr;
    TGSDisplayFormat FGS_Format;
    bool FGS_ImageDataLoaded = false;
    int32_t FGS_Raster = 0;
};

// The pages of one run, in rendering order; owns its images.
class TGS_ImageList {
public:
    explicit TGS_ImageList(TGS_Display* ADisplays);
    virtual ~TGS_ImageList() = default;

    int Count() const { return static_cast<int>(FImages.size()); }
    TGS_Image* Items(int AIdx) const { return FImages.at(static_cast<size_t>(AIdx)).get(); }
    std::unique_ptr<TGS_Image> Take(int AIdx) { return std::move(FImages.at(size_t(AIdx))); }
    void Clear() { FImages.clear(); }

    virtual int32_t AddFromImageData();
    virtual void InitImageData(void* ADevice);
    virtual void SetDataAndSize(int32_t AWidth, int32_t AHeight, int32_t ARaster, uint32_t AFormat,
                                uchar* PImage);
    const TGS_ImageData& ImageData() const { return FImageData; }

private:
    std::vector<std::unique_ptr<TGS_Image>> FImages;
    TGS_Display* FDisplays;
    TGS_ImageData FImageData;
};

// ---- Display device ----

using TGS_DisplayEvent = std::function<int(void* ADevice)>;
using TGS_DisplayPresizeEvent =
    std::function<int(void* ADevice, int AWidth, int AHeight, int ARaster, uint32_t AFormat)>;
using TGS_DisplaySizeEvent = std::function<int(void* ADevice, int AWidth, int AHeight, int ARaster,
                                               uint32_t AFormat, uchar* PImage)>;
using TGS_DisplayPageEvent = std::function<int(void* ADevice, int ACopies, int AFlush)>;
using TGS_DisplayUpdateEvent = std::function<int(void* ADevice, int X, int Y, int W, int H)>;
using TGS_DisplayMemAllocEvent = std::function<int(void* ADevice, size_t ASize)>;
using TGS_DisplayMemFreeEvent = std::function<int(void* ADevice, void* AMem)>;
using TGS_DisplaySeparationEvent =
    std::function<int(void* ADevice, int AComponent, const QString& AComponentName, uint16_t C,
                      uint16_t M, uint16_t Y, uint16_t K)>;
using TGS_DisplayAdjustBandHeightEvent = std::function<int(void* ADevice, int ABandHeight)>;
// AOx and AOy are Ghostscript's origin of the requested rectangle.
using TGS_DisplayRectangleRequestEvent =
    std::function<int(void* ADevice, void*& AMemory, int& AOx, int& AOy, int& ARaster,
                      int& APlaneRaster, int& X, int& Y, int& W, int& H)>;

// Ghostscript's "display" device as seen from the program: answers the callbacks and keeps
// one page image per finished page. Handlers run on the thread that runs Ghostscript.
class TGS_Display {
public:
    explicit TGS_Display(TGS_Api* AApi);
    virtual ~TGS_Display();
    TGS_Display(const TGS_Display&) = delete;
    TGS_Display& operator=(const TGS_Display&) = delete;

    void Clear();
    // The page at AIdx (from 0), or null outside 0 .. PageCount() - 1 and once it was taken.
    TGS_Image* GetPage(int AIdx) const;
    // Hands the page over, so that a caller who streams the pages frees each one when done with
    // it; the page still counts in PageCount. Null outside 0 .. PageCount() - 1.
    std::unique_ptr<TGS_Image> TakePage(int AIdx);
    virtual int PageCount() const;

    // The table handed to Ghostscript through the callout.
    gs::display_callback_s* Callback() { return &FCallback; }

    bool Debug = false;
    TGS_DisplayAdjustBandHeightEvent OnAdjustBandHeight;
    TGS_DisplayEvent OnClose;
    TGS_DisplayMemAllocEvent OnMemAlloc;
    TGS_DisplayMemFreeEvent OnMemFree;
    TGS_DisplayEvent OnOpen;
    TGS_DisplayPageEvent OnPage;
    TGS_DisplayEvent OnPreclose;
    TGS_DisplayPresizeEvent OnPresize;
    TGS_DisplayRectangleRequestEvent OnRectangleRequest;
    TGS_DisplaySeparationEvent OnSeparation;
    TGS_DisplaySizeEvent OnSize;
    TGS_DisplayEvent OnSync;
    TGS_DisplayUpdateEvent OnUpdate;

    // The handlers behind the table; public so that the table's entries can reach them.
    virtual int EventAdjustBandHeight(void* ADevice, int ABandHeight);
    virtual int EventClose(void* ADevice);
    virtual int EventMemAlloc(void* ADevice, size_t ASize);
    virtual int EventMemFree(void* ADevice, void* AMem);
    virtual int EventOpen(void* ADevice);
    virtual int EventPage(void* ADevice, int ACopies, int AFlush);
    virtual int EventPreclose(void* ADevice);
    virtual int EventPresize(void* ADevice, int AWidth, int AHeight, int ARaster, uint32_t AFormat);
    virtual int EventRectangleRequest(void* ADevice, void** AMemory, int* AOx, int* AOy,
                                      int* ARaster, int* APlaneRaster, int* X, int* Y, int* W,
                                      int* H);
    virtual int EventSeparation(void* ADevice, int AComponent, const char* AComponentName,
                                uint16_t C, uint16_t M, uint16_t Y, uint16_t K);
    virtual int EventSize(void* ADevice, int AWidth, int AHeight, int ARaster, uint32_t AFormat,
                          uchar* PImage);
    virtual int EventSync(void* ADevice);
    virtual int EventUpdate(void* ADevice, int X, int Y, int W, int H);

protected:
    virtual void InitDisplay();

private:
    void Trace(const QString& line) const;

    TGS_Api* FApi;
    gs::display_callback_s FCallback{};
    std::unique_ptr<TGS_ImageList> FImageList;
};

// ---- Revision ----

constexpr int32_t GS_MINIMUM_REVISION = 9500;

class TGS_Revision {
public:
    // Reads and checks the revision; throws when the library is too old.
    explicit TGS_Revision(TGS_Api* AApi);
    virtual ~TGS_Revision() = default;

    QString Product() const { return FProduct; }
    QString Copyright() const { return FCopyright; }
    int32_t Revision() const { return FRevision; }
    QString RevisionStr() const { return FRevisionStr; }
    int32_t RevisionDate() const { return FRevisionDate; }

    virtual QString FormatRevision() const;
    virtual void CheckRevision() const;
    virtual void GetRevision(TGS_Api* AApi);

protected:
    TGS_Api* FApi;
    QString FCopyright;
    QString FProduct;
    int32_t FRevision = 0;
    QString FRevisionStr;
    int32_t FRevisionDate = 0;
};

// ---- Background execution ----

using TGSEvent_Std = std::function<void(const QString& AText)>;
using TNotifyEvent = std::function<void(TGS_Api* Sender)>;
using TNotifyFuncEvent = std::function<int(TGS_Api* Sender)>;

// Carries one text event to the main thread.
class TStrSyncObject {
public:
    TStrSyncObject(TGSEvent_Std AEvent, QString AStr);
    void Execute() const;

private:
    TGSEvent_Std FEvent;
    QString FStr;
};

// Runs one InitWithArgs on a worker; deletes itself after its end. The end handler
// (ThreadTerminated) runs on the main thread while the worker waits.
class TGS_ApiThread : public QThread {
public:
    // What the worker and its API object share: the worker may end and be deleted before the
    // API object, and the other way round.
    struct TLink;

    // Construct with Start(); the object frees itself.
    static TGS_ApiThread* Start(TGS_Api* AApi, QStringList Args);
    ~TGS_ApiThread() override;

    // Runs AMethod on the main thread while the calling thread waits; at once on the main
    // thread. An exception thrown by AMethod is raised again on the caller's side. Once the API
    // object lets go, the wait ends at once, even while the main thread is still inside AMethod.
    void Synchronize(std::function<void()> AMethod);

protected:
    void run() override;

private:
    TGS_ApiThread(TGS_Api* AApi, QStringList Args);
    // The API object, or null once it has let go.
    TGS_Api* Api() const;

    QStringList FArgs;
    TGS_Api* FApi;
    std::shared_ptr<TLink> FLink;
};

// ---- API object ----

class TGS_Api {
public:
    // The library is found by the system's library search.
    TGS_Api();
    // The library is loaded from ADllPath (trimmed); throws EFileNotFoundException when
    // libgs.so.10 is not there.
    explicit TGS_Api(const QString& ADllPath);
    virtual ~TGS_Api();
    TGS_Api(const TGS_Api&) = delete;
    TGS_Api& operator=(const TGS_Api&) = delete;

    gs::GS_ARG_ENCODING ArgumentEncoding() const { return FArgumentEncoding; }
    void SetArgumentEncoding(gs::GS_ARG_ENCODING value) { FArgumentEncoding = value; }
    bool Debug() const { return FDebug; }
    void SetDebug(bool value) { FDebug = value; }
    QString DebugLastCmdArgs() const { return FDebugLastCmdArgs; }
    TGSDebugParams* DebugParams() const { return FDebugParams.get(); }
    void SetDebugParams(std::unique_ptr<TGSDebugParams> value);
    bool DebugShowCmdArgs() const { return FDebugShowCmdArgs; }
    void SetDebugShowCmdArgs(bool value) { FDebugShowCmdArgs = value; }
    // Null when Ghostscript could not tell its list.
    const QStringList* DefaultDeviceList();
    void SetDefaultDeviceList(const QStringList& value);
    QString DllPath() const { return FDllPath; }
    bool GSExit() const { return FExit; }
    QString LastError() const { return FLastError; }
    QString LastErrors() const;
    const QStringList& LastErrorList() const { return FLastErrors; }
    int32_t LastErrorCode() const { return FLastErrorCode; }
    // True while a worker is held, from InitWithArgsStart until its end handler.
    bool ThreadRunning() const { return FThread != nullptr; }
    bool ThreadUsed() const { return FThreadUsed; }
    bool NoExit() const { return FNoExit; }
    void SetNoExit(bool value) { FNoExit = value; }
    TGS_Revision* Revision() const { return FRevision.get(); }
    const QStringList& StdInLog() const { return FLogStdIn; }
    const QStringList& StdOutLog() const { return FLogStdOut; }
    void* Instance() const { return FInstance; }
    // True once the object is being freed during a worker run.
    bool Closing() const { return FClosing; }

    // Raised at the end of every run, on the main thread for a worker run. The handler may
    // free this object, and may start a run on the calling thread.
    // Freed during a worker run (from the main thread, also from a relayed text handler), the
    // object stops the interpreter at its next poll and waits for the worker to end; the
    // worker's own events (OnAfterInitWithArgs, OnPoll, OnStdIn, reported errors) may still
    // come meanwhile, relayed texts and OnAfterExecute no longer do.
    TNotifyEvent OnAfterExecute;
    TNotifyEvent OnAfterInitWithArgs;
    TNotifyFuncEvent OnPoll;
    TGSEvent_Std OnStdError;
    TGSEvent_Std OnStdIn;
    TGSEvent_Std OnStdOut;

    std::unique_ptr<TGS_Display> GSDisplay;

    bool IsError(int32_t ACode, gs::gs_error_type AError) const;

    // Runs Ghostscript with AStrings after the program name; true when no error code remains.
    // Throws EGS_ApiException for an empty list.
    virtual bool InitWithArgs(const QStringList& AStrings);
    // The same on a worker; false (and nothing done) while a worker is in use.
    bool InitWithArgsStart(const QStringList& AStrings);
    virtual void Exit();

    int32_t RunFile(const QString& AFile, int32_t AUserErrors, int32_t& AExitCode);
    int32_t RunString(const QString& AStr, int32_t AUserErrors, int32_t& AExitCode);
    int32_t RunStringBegin(int32_t AUserErrors, int32_t& AExitCode);
    int32_t RunStringContinue(const QString& AStr, uint32_t ALength, int32_t AUserErrors,
                              int32_t& AExitCode);
    int32_t RunStringEnd(int32_t AUserErrors, int32_t& AExitCode);
    int32_t RunStringWithLength(const QString& AStr, uint32_t ALength, int32_t AUserErrors,
                                int32_t& AExitCode);

    // Reporting.
    virtual void ClearLogs();
    virtual void DebugLog(const QString& AText);
    virtual void RelayText(const TGSEvent_Std& AEvent, const QString& AText);
    virtual void ReportError(const QString& AText, int32_t ACode);
    virtual void ReportGSError(const QString& AText, gs::gs_error_type AError);
    virtual void SetLastGSError(gs::gs_error_type AError);
    virtual void HandleStdErr(const QString& AText);
    virtual void HandleStdIn(const QString& AText);
    virtual void HandleStdOut(const QString& AText);
    virtual void StdOutLine(const QString& AText);
    virtual int DoPoll();
    void StoreError(const QString& AText, int32_t ACode);

    // Argument vector: the program name, then one encoded string per entry.
    virtual gs::TAnsiStringArray ToAnsiArgs(const QStringList& AStrings) const;
    virtual gs::PArgv ToArgv(gs::TAnsiStringArray& AArgs) const;
    static QString QuoteParam(const QString& AText);

    // End of a run: drops the worker reference and raises OnAfterExecute.
    virtual void ThreadTerminated(TGS_Api* Sender);
    // Lets the debug parameter set add its switches.
    virtual void AddDebugParams(QStringList& AParams);

    // The display device's request for its callback table.
    int Callout(const char* ADeviceName, int AId, void* AData);

protected:
    virtual void DoAfterExecute();
    virtual void DoAfterInitWithArgs();
    virtual bool CanRunString();
    virtual int32_t CheckInitResult(int32_t ACode);
    virtual int32_t CheckRunResult(int32_t ACode);
    virtual void DeleteInstance();
    virtual void CreateInstance();
    virtual void CreateLogs();
    virtual bool RunInit(gs::PArgv& AArgv);
    virtual void SetDefaults();

    // Expires when the object is destroyed: code that raised an event checks it before it
    // touches the object again, so that a handler may free the object.
    std::weak_ptr<void> AliveToken() const { return FAlive; }
    // How many runs have ended (ThreadTerminated) so far.
    quint64 RunsEnded() const { return FRunsEnded; }
    // Lets a worker run end before anything of the object goes. Every class down the hierarchy
    // calls it first in its destructor, since a worker still calls into the derived parts.
    void WaitForWorker();

private:
    friend class TGS_ApiThread;
    friend class TGS_Revision;

    void InitApi(const QString& ADllPath);
    void LocateLibrary(const QString& ADllPath);
    void RegisterCallbacks();
    QByteArray EncodeArg(const QString& AText) const;
    int32_t FinishRun(int32_t ACode);
    // CanRunString, then ACall's Ghostscript result through FinishRun.
    template <typename Call> int32_t GuardedRun(Call&& ACall);
    // True on the worker thread of the current worker run.
    bool OnWorker() const;
    using TRunTextFunction = int (*)(void*, const char*, unsigned int, int, int*);
    // AStr's UTF-8 bytes, at most ALength of them, through GuardedRun.
    int32_t RunText(TRunTextFunction AFunction, const QString& AStr, uint32_t ALength,
                    int32_t AUserErrors, int32_t& AExitCode);

    gs::GS_ARG_ENCODING FArgumentEncoding = gs::GS_ARG_ENCODING_UTF8;
    bool FDebug = false;
    QString FDebugLastCmdArgs;
    std::unique_ptr<TGSDebugParams> FDebugParams;
    bool FDebugShowCmdArgs = false;
    std::unique_ptr<QStringList> FDefaultDeviceList;
    QString FDllPath;
    bool FExit = false;
    bool FInitWithArgs = false;
    // gsapi_init_with_args was really called on the instance: Ghostscript crashes when a run
    // operation follows an initialisation that failed before reaching it.
    bool FInterpreterStarted = false;
    void* FInstance = nullptr;
    QString FLastError;
    QStringList FLastErrors;
    int32_t FLastErrorCode = 0;
    QStringList FLogStdIn;
    QStringList FLogStdOut;
    bool FNoExit = false;
    std::unique_ptr<TGS_Revision> FRevision;
    std::atomic<TGS_ApiThread*> FThread{nullptr};
    std::atomic<bool> FThreadUsed{false};
    // Shared with the worker of the last worker run; it outlives both sides.
    std::shared_ptr<TGS_ApiThread::TLink> FWorkerLink;
    // Set once the object is being freed: the interpreter is asked to stop.
    std::atomic<bool> FClosing{false};
    quint64 FRunsEnded = 0;
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

// Plain callbacks registered with Ghostscript; the handle is the API object. They never let an
// exception into Ghostscript: a failure gives a negative result.
int GSStdIn(void* handle, char* buffer, int length);
int GSStdOut(void* handle, const char* bytes, int count);
int GSStdErr(void* handle, const char* bytes, int count);
int GSPoll(void* handle);
int GSCallout(void* instance, void* handle, const char* deviceName, int id, int size, void* data);
