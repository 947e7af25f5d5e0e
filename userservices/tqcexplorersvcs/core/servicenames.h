// The names of the outside data services and of the service methods the
// members call: written once here and included by both sides of the call
// contract, the library (which names them in SetServer and SetMethod) and
// the stand-in services (which answer by them). It lives beside
// OutsideContract.idl because, like the interfaces there, these names are
// part of the contract with the outside components rather than of any one
// member. The unit tests keep their own spelling of every name, so a wrong
// name here still fails the tests that assert the exact calls.
#pragma once

// The data services' ProgIDs.
namespace DataServer {
inline constexpr wchar_t kExplorer[] = L"TQDBExplorerSvcs.Main";
inline constexpr wchar_t kDatasheet[] = L"TQDBDatasheetSvcs.Main";
inline constexpr wchar_t kDrawing[] = L"TQDBPFDSvcs.Main";
} // namespace DataServer

// The service methods, grouped by the service that serves them.
namespace DataMethod {
// Explorer service: attributes, units and workspace questions.
inline constexpr wchar_t kGetUnitSets[] = L"GetUnitSets";
inline constexpr wchar_t kGetUnitOptions[] = L"GetUnitOptions";
inline constexpr wchar_t kSetAttribUnits[] = L"SetAttribUnits";
inline constexpr wchar_t kGetObjectProperties[] = L"GetObjectProperties";
inline constexpr wchar_t kGetObjectAttributes[] = L"GetObjectAttributes";
inline constexpr wchar_t kSetObjectAttributes[] = L"SetObjectAttributes";
inline constexpr wchar_t kGetAttributeProperties[] = L"GetAttributeProperties";
inline constexpr wchar_t kAssertAttribute[] = L"AssertAttribute";
inline constexpr wchar_t kRemoveAttribute[] = L"RemoveAttribute";
inline constexpr wchar_t kChangeAttributeClass[] = L"ChangeAttributeClass";
inline constexpr wchar_t kDoSubProjectsExist[] = L"DoSubProjectsExist";
inline constexpr wchar_t kGetModifyViewAttrPriviledge[] = L"GetModifyViewAttrPriviledge";
inline constexpr wchar_t kGetUnreleasedData[] = L"GetUnreleasedData";
inline constexpr wchar_t kGetUnretrievedData[] = L"GetUnretrievedData";
inline constexpr wchar_t kGetPreRetrieveData[] = L"GetPreRetrieveData";
inline constexpr wchar_t kGetObjectHierarchy[] = L"GetObjectHierarchy";
inline constexpr wchar_t kGetDocumentHierarchy[] = L"GetDocumentHierarchy";
inline constexpr wchar_t kGetUnfiledObjects[] = L"GetUnfiledObjects";

// Explorer service: folders, PBS containers and open enumerations.
inline constexpr wchar_t kGetSubFolders[] = L"GetSubFolders";
inline constexpr wchar_t kGetFolderContents[] = L"GetFolderContents";
inline constexpr wchar_t kCanDeleteFolder[] = L"CanDeleteFolder";
inline constexpr wchar_t kGetDocumentFolderContentDeep[] = L"GetDocumentFolderContentDeep";
inline constexpr wchar_t kGetFolderInfoForPbs[] = L"GetFolderInfoForPbs";
inline constexpr wchar_t kCreateFolder[] = L"CreateFolder";
inline constexpr wchar_t kCreatePbsV2Container[] = L"CreatePbsV2Container";
inline constexpr wchar_t kDeleteFolder[] = L"DeleteFolder";
inline constexpr wchar_t kAddFolderContent[] = L"AddFolderContent";
inline constexpr wchar_t kRemoveFolderContent[] = L"RemoveFolderContent";
inline constexpr wchar_t kPasteFolderContents[] = L"PasteFolderContents";
inline constexpr wchar_t kGetAllOpenEnumerations[] = L"GetAllOpenEnumerations";
inline constexpr wchar_t kGetComponentOpenEnumerations[] = L"GetComponentOpenEnumerations";
inline constexpr wchar_t kAddOpenEnumerationOption[] = L"AddOpenEnumerationOption";
inline constexpr wchar_t kModifyOpenEnumerationOption[] = L"ModifyOpenEnumerationOption";
inline constexpr wchar_t kQueryEnumerationOptionUsage[] = L"QueryEnumerationOptionUsage";

// Datasheet service.
inline constexpr wchar_t kListDatasheetsByObject[] = L"ListDatasheetsByObject";
inline constexpr wchar_t kListTemplates[] = L"ListTemplates";
inline constexpr wchar_t kListDatasheetsByTemplate[] = L"ListDatasheetsByTemplate";
inline constexpr wchar_t kCreateDocuments[] = L"CreateDocuments";
inline constexpr wchar_t kCloseDocuments[] = L"CloseDocuments";
inline constexpr wchar_t kListDatasheetFilters[] = L"ListDatasheetFilters";
inline constexpr wchar_t kGetConfigurations[] = L"GetConfigurations";

// Drawing service.
inline constexpr wchar_t kListDiagramsForObject[] = L"DwgManagement::ListDiagramsForObject";
} // namespace DataMethod
