/* The failure codes the stand-in components answer besides the platform's
 * own, for clients in C and C++ (the kit ships this header) and for the
 * stand-ins and their tests. Each comes with an error object whose source
 * names the component. */
#ifndef TQ_STANDINCODES_H
#define TQ_STANDINCODES_H

#include <windows.h>

/* The data services and their call object. */
#define TQSI_E_UNKNOWNSERVER _HRESULT_TYPEDEF_(0x80040201L) /* no data service of that name */
#define TQSI_E_UNKNOWNMETHOD _HRESULT_TYPEDEF_(0x80040202L) /* the service has no such method */
#define TQSI_E_BADREQUEST _HRESULT_TYPEDEF_(0x80040203L)    /* missing, malformed or misstated request */
#define TQSI_E_NOTFOUND _HRESULT_TYPEDEF_(0x80040204L)      /* the object, folder, case, ... named does not exist */
#define TQSI_E_REFUSED _HRESULT_TYPEDEF_(0x80040205L)       /* the project's rules refuse the request */
#define TQSI_E_CALLORDER _HRESULT_TYPEDEF_(0x80040206L)     /* a call object used out of order */
#define TQSI_E_BADPROJECT _HRESULT_TYPEDEF_(0x80040207L)    /* no usable project file */

/* The dialog components: a plan that cannot be read, a plan that gives no
 * answer for a dialog or an answer the dialog cannot give, no window for an
 * unplanned dialog, and no stand-in workspace to answer from or record in. */
#define TQSI_E_BADPLAN _HRESULT_TYPEDEF_(0x80040210L)
#define TQSI_E_NOPLAN _HRESULT_TYPEDEF_(0x80040211L)
#define TQSI_E_NOWINDOW _HRESULT_TYPEDEF_(0x80040212L)
#define TQSI_E_NOWORKSPACE _HRESULT_TYPEDEF_(0x80040213L)

#endif
