[playlist]
File1=http://ice1.example.com:8000/live
Title1=Radio One (128k)
Length1=-1
File2=http://ice2.example.com/stream.aac
Title2=Café del Mar
Length2=-1
NumberOfEntries=2
Version=2
