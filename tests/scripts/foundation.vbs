' A script client of the registered library: creates the service object by
' both ProgIDs, calls the member without effect, and checks what a failing
' member leaves in Err (GetUnitSets with an object that is not a workspace).
' Prints "END OK" only when every check passed; exits 1 otherwise.
Option Explicit
Dim failures, svc, versioned, sets, number, source, description
failures = 0

Sub Check(condition, what)
    If condition Then
        WScript.Echo "ok    " & what
    Else
        WScript.Echo "FAIL  " & what
        failures = failures + 1
    End If
End Sub

On Error Resume Next
Set svc = CreateObject("TQCExplorerSvcs.TQCExplorerServices")
Check Err.Number = 0 And IsObject(svc), "created by the version-independent ProgID"
Err.Clear
Set versioned = CreateObject("TQCExplorerSvcs.TQCExplorerServices.380")
Check Err.Number = 0 And IsObject(versioned), "created by the versioned ProgID"
Err.Clear
Set versioned = Nothing

svc.SetObjectProperties Nothing, 1, "<Properties/>"
Check Err.Number = 0, "SetObjectProperties answers S_OK with a null workspace"
Err.Clear

' The service object itself is a dispatch object that is no workspace.
sets = "untouched"
sets = svc.GetUnitSets(svc)
number = Err.Number
source = Err.Source
description = Err.Description
Err.Clear
WScript.Echo "Err.Number = " & number & ", Err.Source = " & source
WScript.Echo "Err.Description = " & description

Check number = &H80004002, "Err.Number is E_NOINTERFACE (-2147467262)"
Check number = -2147467262, "Err.Number is signed"
Check source = "TQCExplorerServices::GetUnitSets", "Err.Source is the activity name"
Check InStr(description, vbCr) = 0 And InStr(description, vbLf) = 0, "one line"
Check Left(description, 15) = "<TQError Desc=""", "a TQError element with a description"
Check Right(description, 23) = """ HR=""E_NOINTERFACE"" />", "ending in HR=""E_NOINTERFACE"""
Check InStr(description, "Src=") = 0, "no Src attribute in the headline"
Check sets = "untouched", "the result variable kept its value"

If failures > 0 Then
    WScript.Echo failures & " check(s) failed"
    WScript.Quit 1
End If
WScript.Echo "END OK"
